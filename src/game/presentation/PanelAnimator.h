#pragma once
// Drives a panel's state machine: "show" / "hide" triggers, switched off from animation events.
#include "engine/anim/Animator.h"
#include "engine/core/Object.h"

class PanelAnimator : public engine::Component {
 public:
  engine::Ref<engine::Animator> anim;

  void show();
  void hide();
  void disableGO();
  void disableAnimator();
  unsigned frameCalls() const override { return 0; }
};
