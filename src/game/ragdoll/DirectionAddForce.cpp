#include "game/ragdoll/DirectionAddForce.h"

void DirectionAddForce::Awake() {
  if (auto* end = posEnd.get()) Direction = (end->position() - transform().position()).normalized();
}

FB_REGISTER_COMPONENT(DirectionAddForce) {
  t.Field("posEnd", &DirectionAddForce::posEnd);
  t.Field("power", &DirectionAddForce::power);
}
