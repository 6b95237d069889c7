#pragma once
// The power bar: a gauge whose needle swings between its two strong ends through the weak
// middle. The ratio is how far the needle is turned toward either end.
#include "engine/anim/AnimatorController.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"

namespace engine {
class Animator;
}

class NewBar : public engine::Component {
 public:
  engine::Ref<engine::Animator> animator;
  engine::Ref<engine::Transform> pivot;
  float maxValue = 0.3826834f;  // sin 22.5 degrees: the needle turned 45 degrees

  static constexpr int FSpeed = engine::AnimatorStringToHash("fSpeed");

  void Show(bool b, float fSpeed);
  float GetRatio() const;
  void ResetBar();
  // The needle is moving and a tap would read it.
  bool IsSwinging() const;

  void Awake() override;
  unsigned frameCalls() const override { return 0; }

 private:
  bool _swinging = false;
};
