/*
 * Zeroes the velocity again on each stay callback; colliders without a rigidbody are passed over.
 */
#include "game/hazards/CollTNT.h"

#include "engine/core/Registry.h"
#include "engine/physics/Physics.h"

using namespace engine;

void CollTNT::OnTriggerStay(Collider& other) {
  if (Rigidbody* body = other.attachedRigidbody()) body->SetVelocity(Vec3::zero());
}

FB_REGISTER_COMPONENT(CollTNT) {}
