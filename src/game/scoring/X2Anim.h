#pragma once
// Pulses a widget of the result screen between its own size and a little larger.
#include "engine/core/Object.h"

class Scaler;

class X2Anim : public engine::Component {
 public:
  Scaler* scaler = nullptr;
  bool b = false;
  float valueS = 0.1f;
  float originalS = 1;

  void SetValueS(float v) { valueS = v; }

  void OnEnable() override;
  void OnDisable() override;
  unsigned frameCalls() const override { return 0; }

 private:
  engine::Task Pulse();
  bool _first = true;
};
