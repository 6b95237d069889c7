#pragma once
// Called by an animation event at the end of a closing animation: deactivates the parent.
#include "engine/core/Object.h"

class AutoDisableObject : public engine::Component {
 public:
  void DisableParent();
  unsigned frameCalls() const override { return 0; }
};
