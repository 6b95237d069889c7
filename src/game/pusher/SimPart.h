#pragma once
// One body part of the pusher: kinematic and animated while the pusher stands, physical when it
// is knocked over; while detecting, a touch of the ragdoll tells the pusher. The ultimate
// character is made of the same parts in weapon mode.
#include <functional>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "game/flow/ModePlay.h"

namespace engine {
class Rigidbody;
class HingeJoint;
class Collider;
class SpriteRenderer;
}  // namespace engine
class PlayerSimulator;

class SimPart : public engine::Component {
 public:
  std::vector<engine::SpriteRenderer*> sprsMain;
  engine::SpriteRenderer* sprHit = nullptr;
  engine::SpriteRenderer* sprStatus = nullptr;
  int id = 0;
  engine::Rigidbody* rg = nullptr;
  engine::HingeJoint* hingeJoints = nullptr;
  std::vector<engine::Collider*> colls;
  bool bDectCollision = false;
  bool bUntilMode = false;
  // Weapon mode: raised on every contact with the ragdoll (the ultimate character fills it).
  std::function<void()> AttackUntilTarget;
  // Weapon mode: the push on the ragdoll points away from here (the weapon's own centre; the part
  // itself when not set).
  engine::Transform* weaponCentre = nullptr;

  // Looks up the part's body, joint, colliders and sprites (once; set-up calls it too).
  void Bind();
  void Init(PlayerSimulator* pusher, bool create);
  void Freeze(bool b);
  void EnableColl(bool b);
  void ResetSim();
  void UntilMode(bool b, int idLayer);
  void ShowHit(bool b);
  void ApplySorting();
  // The force of a weapon-mode part's push on a ragdoll body along d (unit).
  static float UntilPush(const engine::Rigidbody& body, engine::Vec2 d);
  static void PushBody(engine::Rigidbody& body, engine::Vec2 d);

  void Awake() override;
  void OnCollisionEnter(const engine::Collision& c) override;
  void OnCollisionStay(const engine::Collision& c) override;
  unsigned frameCalls() const override { return 0; }

 private:
  void Touch(const engine::Collision& c);
  PlayerSimulator* _playerSimulator = nullptr;
  ModePlay _modePlay = ModePlay::Normal;
  engine::Vec3 _localPos;
  engine::Quat _localQua;
  bool _bound = false;
};
