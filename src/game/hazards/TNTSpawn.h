#pragma once
// Sets a block onto the ground below it when it is first active: its size made independent of
// the scale of the map it sits in (2 / the map's x scale), then moved to rangeY above the ground
// found straight below within 10 units. Without ground there it stays where it is.
#include "engine/core/Object.h"

class TNTSpawn : public engine::Component {
 public:
  float rangeY = 0;
  void Start() override;
  unsigned frameCalls() const override { return 0; }
};
