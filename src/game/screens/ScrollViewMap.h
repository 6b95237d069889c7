#pragma once
// A horizontal list that springs back into [minX, maxX] after every frame's movement, at 10000
// canvas units per second of game time.
#include "engine/core/Object.h"

namespace engine {
class UIRect;
}

class ScrollViewMap : public engine::Component {
 public:
  engine::Ref<engine::UIRect> content;
  float minX = 0;
  float maxX = 0;

  void LateUpdate() override;
  unsigned frameCalls() const override { return kLateUpdate; }
};
