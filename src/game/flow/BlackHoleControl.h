#pragma once
// The black hole's visual: a circle that grows and shrinks, and a distortion whose strength runs
// from 0 (none) to 0.5 (full). Inactive until the bonus stage opens it.
#include <functional>

#include "engine/core/Object.h"

namespace engine {
class SpriteRenderer;
}

class BlackHoleControl : public engine::Component {
 public:
  engine::Ref<engine::Transform> tCircle;
  float fSpeedLocal = 0.05f;  // circle scale step per frame
  float fSpeed = 0.02f;       // strength step per frame
  engine::Ref<engine::SpriteRenderer> effect;  // the sprite carrying the distortion

  // Circle from 0 up to 1, then a.
  void Show(std::function<void()> a);
  // Circle from 1 down to 0, then a.
  void Hide(std::function<void()> a);
  // Strength from 0.5 down to 0, then a.
  void FallHole(std::function<void()> a);
  // Strength from 0 up to 0.5, then a.
  void ContinueHole(std::function<void()> a);
  float Hole() const;
  void SetHole(float v);

  unsigned frameCalls() const override { return 0; }

 private:
  engine::Task Grow(std::function<void()> a, bool up);
  engine::Task Strength(std::function<void()> a, bool up);
  float _hole = 0;
};
