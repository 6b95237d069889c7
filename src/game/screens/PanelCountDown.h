#pragma once
// The rest countdown panel: its cancel button shows only while fewer than three items were used
// in this attempt.
#include "engine/core/Object.h"

class PanelCountDown : public engine::Component {
 public:
  engine::Ref<engine::GameObject> btnCancel;

  void OnEnable() override;
  unsigned frameCalls() const override { return 0; }
};
