#include "game/hazards/CouterBox.h"

#include "engine/core/Registry.h"
#include "engine/physics/Physics.h"
#include "game/hazards/HazardCalls.h"

using namespace engine;

void CouterBox::OnCollisionEnter(const Collision& c) {
  Rigidbody* body = c.rigidbody;
  if (!body || !Hazards::IsBodyPart(body->gameObject())) return;
  // Normalizing makes the pull equally strong at any distance, and using xy alone keeps it in the
  // plane of play.
  Vec2 d = (transform().position().xy() - body->position().xy()).normalized();
  body->AddForce({1000.f * d.x, 1000.f * d.y, 0}, ForceMode::Force);
}

FB_REGISTER_COMPONENT(CouterBox) {}
