#pragma once
// Hit-flash settings shared by all parts of a ragdoll: the flash colours, how fast the flash runs
// and the curve from flash time to flash amount (the flash ends when the amount reaches 1).
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Registry.h"

class HitAnimConfig : public engine::Component {
 public:
  engine::Color colorHit{1, 0.25f, 0.2f, 1};
  engine::Color colorHitHiden{1, 0.25f, 0.2f, 1};
  float speedMultiplier = 1;
  // Keys (time, amount), sorted by time; linear between keys, held beyond the ends.
  std::vector<engine::Vec2> curve{{0, 0}, {1, 1}};

  float Evaluate(float t) const;
  void Awake() override;
  unsigned frameCalls() const override { return 0; }
};
