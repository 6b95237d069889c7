#pragma once
// Drives a fading panel: activates it and fires "show" / "hide" (no reset).
#include "engine/anim/Animator.h"
#include "engine/core/Object.h"

class FadeScript : public engine::Component {
 public:
  engine::Ref<engine::Animator> anim;

  void showFade();
  void hideFade();
  void DisableAnim();
  unsigned frameCalls() const override { return 0; }
};
