#include "game/flow/AttackPusher.h"

#include "engine/physics/Physics.h"

using namespace engine;

void AttackPusher::Awake() { Bind(); }

// The connector starts inactive, so its first activation may come after the first connection
// asks for its parts: whichever comes first looks them up, and notes the owner.
void AttackPusher::Bind() {
  if (_bound) return;
  _bound = true;
  _rg = GetComponent<Rigidbody>();
  _joint = GetComponent<FixedJoint>();
  if (GameObject* p = gameObject()->parentObject()) _owner = p->ref();
}

void AttackPusher::ConnectBody(Rigidbody* body) {
  if (!body) return;
  Bind();
  gameObject()->SetActive(true);
  transform().SetParent(&body->transform(), false);
  transform().SetLocalPosition({0, -0.69f, 0});
  transform().SetLocalRotation(Quat::identity());
  if (_joint) _joint->connectedBody = body->ref<Rigidbody>();
}

void AttackPusher::ResetAttack() {
  Bind();
  if (_joint) _joint->connectedBody.reset();
  gameObject()->SetActive(false);
  GameObject* owner = _owner.get();
  Transform* home = owner ? &owner->transform : nullptr;
  if (transform().parent() != home) transform().SetParent(home, false);
}

bool AttackPusher::connected() const {
  GameObject* owner = _owner.get();
  return gameObject()->activeSelf() && gameObject()->parentObject() != owner;
}

FB_REGISTER_COMPONENT(AttackPusher) {}
