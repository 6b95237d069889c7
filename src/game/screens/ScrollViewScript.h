#pragma once
// Holds a vertical list's content within [min, max] every frame.
#include "engine/core/Object.h"

namespace engine {
class UIRect;
}

class ScrollViewScript : public engine::Component {
 public:
  engine::Ref<engine::UIRect> content;
  float min = 0;
  float max = 0;

  void Update() override;
  unsigned frameCalls() const override { return kUpdate; }
};
