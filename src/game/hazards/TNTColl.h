#pragma once
// A pull zone: every body part inside gains forceV of speed toward the zone's centre each
// physics step (a negative forceV pushes outward).
#include "engine/core/Object.h"

class TNTColl : public engine::Component {
 public:
  float forceV = 0;
  void OnTriggerStay(engine::Collider& other) override;
  unsigned frameCalls() const override { return 0; }
};
