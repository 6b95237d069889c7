#pragma once
// The connector with which a weak strike lets the ragdoll hit back: a small body held to the
// ragdoll's fist by a fixed joint, so the animated fist can knock the pusher over. It lives under
// the attempt controller and only rides on the fist during an attempt: the reset hands it back,
// so a ragdoll that is destroyed (torn limbs, a new skin) never takes it along.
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
  // True while it rides on a ragdoll's body part.
  bool connected() const;

  void Awake() override;
  unsigned frameCalls() const override { return 0; }

 private:
  void Bind();
  engine::Rigidbody* _rg = nullptr;
  engine::FixedJoint* _joint = nullptr;
  bool _bound = false;
  // Where it belongs between attempts (its parent in the scene).
  engine::Ref<engine::GameObject> _owner;
};
