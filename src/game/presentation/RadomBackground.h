#pragma once
// A group of background decorations (its children), scattered into a map's rectangles.
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

class RadomBackground : public engine::Component {
 public:
  // Children in groups of numberObject go to rectangle 0, 1, ...; children beyond the last
  // rectangle are hidden.
  void RandomBg(const std::vector<engine::Vec2>& min, const std::vector<engine::Vec2>& max, int numberObject);
  unsigned frameCalls() const override { return 0; }
};
