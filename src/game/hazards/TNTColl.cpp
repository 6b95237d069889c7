/*
 * Changes the velocity directly, so mass plays no part. With forceV 2, a part straight to the left
 * of the centre gains 2 in x; its depth speed is kept.
 */
#include "game/hazards/TNTColl.h"

#include "engine/core/Registry.h"
#include "engine/physics/Physics.h"
#include "game/hazards/HazardCalls.h"

using namespace engine;

void TNTColl::OnTriggerStay(Collider& other) {
  if (!Hazards::IsBodyPart(other)) return;
  Rigidbody* body = other.attachedRigidbody();
  if (!body) return;
  Vec2 d = (transform().position().xy() - other.transform().position().xy()).normalized();
  Vec3 v = body->velocity();
  body->SetVelocity({v.x + forceV * d.x, v.y + forceV * d.y, v.z});
}

FB_REGISTER_COMPONENT(TNTColl) { t.Field("forceV", &TNTColl::forceV); }
