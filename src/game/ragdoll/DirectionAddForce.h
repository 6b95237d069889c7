#pragma once
// Sits on a pose object: the strike direction (unit vector from here to posEnd, computed at
// set-up) and the strike force.
#include "engine/core/Object.h"
#include "engine/core/Registry.h"

class DirectionAddForce : public engine::Component {
 public:
  engine::Ref<engine::Transform> posEnd;
  engine::Vec3 Direction;
  float power = 0;

  void Awake() override;
  unsigned frameCalls() const override { return 0; }
};
