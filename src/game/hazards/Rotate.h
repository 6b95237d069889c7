#pragma once
// A spinner: turns about its own depth axis at 100 degrees per real second, clockwise, whatever
// the time scale (slow motion does not slow it).
#include "engine/core/Object.h"

class Rotate : public engine::Component {
 public:
  void Update() override;
  unsigned frameCalls() const override { return kUpdate; }
};
