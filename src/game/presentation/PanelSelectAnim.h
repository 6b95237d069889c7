#pragma once
// Fires "show" on its state machine whenever it is enabled.
#include "engine/anim/Animator.h"
#include "engine/core/Object.h"

class PanelSelectAnim : public engine::Component {
 public:
  engine::Ref<engine::Animator> anim;

  void show();
  void disableAnim();

  void OnEnable() override;
  unsigned frameCalls() const override { return 0; }
};
