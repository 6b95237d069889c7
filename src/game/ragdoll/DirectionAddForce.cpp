/*
 * Fixes the strike direction once at set-up; moving either end later does not change it.
 */
#include "game/ragdoll/DirectionAddForce.h"

void DirectionAddForce::Awake() {
  Direction = (posEnd->position() - transform().position()).normalized();
}

FB_REGISTER_COMPONENT(DirectionAddForce) {
  t.Field("posEnd", &DirectionAddForce::posEnd);
  t.Require("posEnd");
  t.Field("power", &DirectionAddForce::power);
}
