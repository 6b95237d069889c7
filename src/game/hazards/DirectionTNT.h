#pragma once
// The directions an explosion throws its shards in: one unit vector per arrow marker, from this
// object toward the marker. The level generator computes them from the markers and stores them
// with the content; nothing recomputes them in play.
#include <vector>

#include "engine/core/Object.h"

class DirectionTNT : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Transform>> arrows;
  std::vector<engine::Vec2> directions;
  unsigned frameCalls() const override { return 0; }
};
