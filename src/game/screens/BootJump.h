#pragma once
// Stand-in boot screen: switches to the game scene at the end of its first frame, so the switch
// happens on the same frame of every run.
#include "engine/core/Object.h"

class BootJump : public engine::Component {
 public:
  int sceneIndex = 1;
  void Start() override;
  unsigned frameCalls() const override { return 0; }

 private:
  engine::Task Jump();
};
