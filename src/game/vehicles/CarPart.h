#pragma once
// One breakable piece of a vehicle: its own body on a joint wrapper that ties it to the vehicle
// body, and all its colliders moved between physics layers as the ride goes on. A break either
// drops the piece off (BreakNomral) or flings it at the ragdoll, homing in until it touches
// something or passes the target (Break). A reset puts it back under the vehicle, frozen, and
// rebuilds its joint a game second later.
#include <functional>
#include <vector>

#include "engine/core/Object.h"

namespace engine {
class Rigidbody;
class Collider;
}  // namespace engine
class _Joint;

// Every collider of a piece (its object and children) and the layer they are on.
class Collider2DManager : public engine::Component {
 public:
  std::vector<engine::Collider*> colls;

  void InitCollider2D();
  void ChangeLayer(int l);

  void Awake() override;
  unsigned frameCalls() const override { return 0; }
};

class CarPart : public engine::Component {
 public:
  _Joint* jointBreak = nullptr;
  bool bBreak = false;
  engine::Rigidbody* rg2d = nullptr;
  float power = 1000;
  Collider2DManager* collMan = nullptr;
  int dir = 1;
  std::function<void()> CarStop;

  void InitVehilce();
  void Go();
  void Stop();
  void Break();
  // The flung break toward a given target (Break aims at the ragdoll's root part).
  void Break(engine::Transform* target);
  void BreakNomral();
  void ResetPart(engine::Rigidbody* rg, engine::Transform* tParent);
  void ChangeLayer(int newLayer);

  // State views.
  bool carMove() const { return _bCarMove; }
  bool homing() const { return _bHoming; }
  bool changed() const { return _bChanged; }
  bool collided() const { return _bColl; }
  bool resetting() const { return _bResetting; }

  void Awake() override;
  void OnCollisionEnter(const engine::Collision& c) override;
  unsigned frameCalls() const override { return 0; }

 private:
  void FreezePart(bool b);
  void LooseFromVehicle();
  void _Break();
  engine::Task SimulateProjectile(engine::Ref<engine::Transform> target, float amount);
  engine::Task IeResetPart(engine::Rigidbody* rg);

  bool _bCarMove = false;
  engine::Quat _localRo;
  engine::Vec3 _localPos;
  bool _bColl = false;
  bool _bChanged = true;
  bool _bHoming = false;
  bool _bResetting = false;
};
