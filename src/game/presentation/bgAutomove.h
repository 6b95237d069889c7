#pragma once
// A decoration that trails a target in the picture plane (spherical interpolation in game time).
#include "engine/core/Math.h"
#include "engine/core/Object.h"

class bgAutomove : public engine::Component {
 public:
  engine::Ref<engine::Transform> target;
  float smoother = 1;

  // Spherical interpolation of two points seen from the origin: the direction turns by t of the
  // angle between them and the length moves linearly by t.
  static engine::Vec3 Slerp(engine::Vec3 a, engine::Vec3 b, float t);

  void Update() override;
  unsigned frameCalls() const override { return kUpdate; }
};
