#pragma once
// A rectangle of a map that its background decorations are scattered into. The rectangle is
// drawn as a sprite while the map is authored and hidden in play.
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class SpriteRenderer;
}

class BGInit : public engine::Component {
 public:
  engine::Ref<engine::SpriteRenderer> spr;
  engine::Vec2 max{0, 0};
  engine::Vec2 min{0, 0};

  void ReNewBound();

  void Awake() override;
  unsigned frameCalls() const override { return 0; }
};
