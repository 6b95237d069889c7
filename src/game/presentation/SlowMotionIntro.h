#pragma once
// Intro time: the scene runs at double speed until startSlow nearly freezes it, then after
// `duration` real seconds it crawls at 0.002 and the panel is shown.
#include "engine/core/Object.h"

class PanelAnimator;

class SlowMotionIntro : public engine::Component {
 public:
  static inline SlowMotionIntro* Instance = nullptr;

  bool slow = false;
  float duration = 1.f;
  engine::Ref<PanelAnimator> anim;  // the panel shown when time crawls
  bool locked = false;

  void startSlow();

  void Start() override;
  void Update() override;
  void OnDestroy() override;
  unsigned frameCalls() const override { return kUpdate; }
};
