#pragma once
// The connector with which a weak strike lets the ragdoll hit back: a small body held to the
// ragdoll's fist by a fixed joint, so the animated fist can knock the pusher over.
#include "engine/core/Object.h"
#include "engine/core/Registry.h"

namespace engine {
class Rigidbody;
class FixedJoint;
}  // namespace engine

class AttackPusher : public engine::Component {
 public:
  void ConnectBody(engine::Rigidbody* body);
  void ResetAttack();

  void Awake() override;
  unsigned frameCalls() const override { return 0; }

 private:
  engine::Rigidbody* _rg = nullptr;
  engine::FixedJoint* _joint = nullptr;
};
