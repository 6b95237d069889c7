#include "game/hazards/CarWinZone.h"

#include <algorithm>

#include "engine/core/Registry.h"
#include "engine/physics/Physics.h"
#include "game/hazards/HazardCalls.h"

using namespace engine;

// The amounts are per call, with no time factor. One call can carry x past zero: 1 with velAxis 3
// becomes -2, if maxVel allows it. std::clamp needs maxVel to be zero or more.
Vec2 CarWinZone::Hold(Vec2 v, float mass) const {
  if (v.x > 0) v.x -= velAxis;
  v.y += mass * axis.y * velAxis;
  return {std::clamp(v.x, -maxVel, maxVel), std::clamp(v.y, -maxVel, maxVel)};
}

void CarWinZone::OnTriggerStay(Collider& other) {
  if (!Hazards::IsBodyPart(other)) return;
  Rigidbody* body = other.attachedRigidbody();
  if (!body) return;
  Vec2 v = Hold(body->velocity().xy(), body->mass);
  // Motion along z is dropped.
  body->SetVelocity({v.x, v.y, 0});
}

FB_REGISTER_COMPONENT(CarWinZone) {
  t.Field("axis", &CarWinZone::axis);
  t.Field("velAxis", &CarWinZone::velAxis);
  t.Field("maxVel", &CarWinZone::maxVel);
}
