#include "game/hazards/DirectionTNT.h"

#include "engine/core/Registry.h"

FB_REGISTER_COMPONENT(DirectionTNT) {
  t.Field("arrows", &DirectionTNT::arrows);
  t.Field("directions", &DirectionTNT::directions);
}
