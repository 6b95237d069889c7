#include "game/flow/AttackPusher.h"

#include "engine/physics/Physics.h"

using namespace engine;

void AttackPusher::Awake() {
  _rg = GetComponent<Rigidbody>();
  _joint = GetComponent<FixedJoint>();
}

void AttackPusher::ConnectBody(Rigidbody* body) {
  if (!body) return;
  gameObject()->SetActive(true);
  transform().SetParent(&body->transform(), false);
  transform().SetLocalPosition({0, -0.69f, 0});
  transform().SetLocalRotation(Quat::identity());
  if (_joint) _joint->connectedBody = body->ref<Rigidbody>();
}

void AttackPusher::ResetAttack() {
  if (_joint) _joint->connectedBody.reset();
  gameObject()->SetActive(false);
}

FB_REGISTER_COMPONENT(AttackPusher) {}
