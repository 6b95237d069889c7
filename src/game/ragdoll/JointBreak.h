#pragma once
// Marker on every hinged ragdoll part: set once the part's joint has torn, never cleared.
#include "engine/core/Object.h"

class JointBreak : public engine::Component {
 public:
  bool bBreak = false;
  unsigned frameCalls() const override { return 0; }
};
