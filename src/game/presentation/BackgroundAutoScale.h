#pragma once
// Stretches a background sprite to the screen's width and/or height.
#include "engine/core/Math.h"
#include "engine/core/Object.h"

class BackgroundAutoScale : public engine::Component {
 public:
  bool noneX = false;
  bool noneY = false;
  engine::Vec3 xWidth{1, 1, 1};
  engine::Vec3 yHeight{1, 1, 1};

  // The stretch itself (also called 0.05 s after the first activation).
  void Apply();

  void Start() override;
  unsigned frameCalls() const override { return 0; }

 private:
  engine::Task Delayed();
};
