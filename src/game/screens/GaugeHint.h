#pragma once
// The power gauge explained on the play screen: labels at the gauge (weak at its centre, strong
// at its edges) that stand where the gauge is, and a first-run hint that shows until the player's
// first strike that scored (nothing unlocked yet and no best score on the first level).
#include "engine/core/Object.h"

class GaugeHint : public engine::Component {
 public:
  engine::Ref<engine::Transform> bar;       // the gauge in the world
  engine::Ref<engine::GameObject> labels;   // a world-anchored group of labels
  engine::Ref<engine::GameObject> hint;     // the first-run hint

  // Whether the first-run hint is due.
  static bool FirstRun();

  void OnEnable() override;
  unsigned frameCalls() const override { return 0; }
};
