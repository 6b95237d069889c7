/*
 * Registers the two lists and refuses content whose lists do not fit each other.
 */
#include "game/hazards/DirectionTNT.h"

#include "engine/core/Registry.h"

FB_REGISTER_COMPONENT(DirectionTNT) {
  t.Field("arrows", &DirectionTNT::arrows);
  t.Field("directions", &DirectionTNT::directions);
  t.Check([](const DirectionTNT& d, std::string& field, std::string& err) {
    if (d.directions.empty()) {
      field = "directions";
      err = "an explosion needs at least one shard direction";
      return false;
    }
    // An empty arrows list passes with any number of directions, so the markers may be left out
    // once the directions are stored.
    if (!d.arrows.empty() && d.arrows.size() != d.directions.size()) {
      field = "directions";
      err = "one direction per arrow: " + std::to_string(d.arrows.size()) + " arrows, " +
            std::to_string(d.directions.size()) + " directions";
      return false;
    }
    return true;
  });
}
