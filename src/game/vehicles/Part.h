#pragma once
// The simpler breakable pieces: a panel (PartVehicle) or a wheel (PartWheel) that comes off on
// Break, is pushed and spun, and then either goes to the pusher's debris launcher or dissolves
// away over 20 seconds. Also the wheel's dust emitter (SmokeSteamManager).
#include <functional>
#include <vector>

#include "engine/core/Object.h"

namespace engine {
class Rigidbody;
class SpriteRenderer;
class ParticleSystem;
class WheelJoint2D;
}  // namespace engine
class _Joint;
class Collider2DManager;

class Part : public engine::Component {
 public:
  engine::Rigidbody* rg2d = nullptr;
  std::function<void(engine::Vec2)> CbAction;
  bool bHit = false;

  virtual void Break(engine::Vec2 pos, engine::Vec2 dir) = 0;
  virtual void Freeze(bool b) = 0;
  unsigned frameCalls() const override { return 0; }
};

// The dissolve shared by both kinds: the amount on every sprite follows timer / time.
struct PartDissolve {
  std::vector<engine::SpriteRenderer*> sprites;
  float timer = 0;
  // Advances by dt (clamped to [0, time]) and writes the amount; returns it.
  float Step(float dt, float time);
};

class PartVehicle : public Part {
 public:
  _Joint* fj = nullptr;
  Collider2DManager* colls = nullptr;
  std::vector<engine::SpriteRenderer*> sprs;
  bool bPartAutoTarget = false;

  void Break(engine::Vec2 pos, engine::Vec2 dir) override;
  void Freeze(bool b) override;
  void WaitDestroy();
  bool broken() const { return _bBreak; }
  float dissolveTimer() const { return _dissolve.timer; }

  void Awake() override;
  void Start() override;

 private:
  engine::Task Dissolve(float time);
  bool _bBreak = false;
  PartDissolve _dissolve;
};

class PartWheel : public Part {
 public:
  Collider2DManager* colls = nullptr;
  std::vector<engine::SpriteRenderer*> sprs;
  _Joint* _hingeJoint3D = nullptr;

  void Break(engine::Vec2 pos, engine::Vec2 dir) override;
  void Freeze(bool b) override;
  void WaitDestroy();
  float dissolveTimer() const { return _dissolve.timer; }

  void Awake() override;
  void Start() override;

 private:
  engine::Task Dissolve(float time);
  PartDissolve _dissolve;
};

// Dust under a wheel of the planar world: plays while the wheel spins fast on the ground, goes
// off for good (detached, then hidden) the first time the wheel leaves it, stops once the wheel
// joint is gone.
class SmokeSteamManager : public engine::Component {
 public:
  engine::Ref<engine::WheelJoint2D> wheel2D;
  engine::Ref<engine::ParticleSystem> parS;
  engine::Ref<engine::Transform> transCheck;
  int maskGround = 0;
  bool enablePars = false;

  void Awake() override;
  void Update() override;
  unsigned frameCalls() const override { return kUpdate; }
};
