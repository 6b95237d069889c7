#pragma once
// The rest countdown panel. Its cancel control starts the countdown over, which gives the player
// time to pick an item; it shows only while fewer than three items (and cancels) were used in
// this attempt.
#include "engine/core/Object.h"

class PanelCountDown : public engine::Component {
 public:
  engine::Ref<engine::GameObject> btnCancel;

  // The cancel control: the running countdown stops (it counts as one of the three) and starts
  // again from the beginning if the body is still at rest.
  void ClickCancel();

  void OnEnable() override;
  unsigned frameCalls() const override { return 0; }
};
