#pragma once
// Moving air lines: the child sprites run along the object's own x axis at speed (game time),
// start again at the back when they pass the front, and fade in and out near the two ends. The
// wind zones and the wind machines show their direction with it.
#include "engine/core/Object.h"

class AirFlow : public engine::Component {
 public:
  float speed = 6;     // units per second along local x
  float length = 6;    // the run, centred on the object
  float alpha = 0.8f;  // opacity in the middle of the run

  void Update() override;
  unsigned frameCalls() const override { return kUpdate; }
};
