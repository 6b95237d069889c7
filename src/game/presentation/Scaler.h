#pragma once
// A uniform scale tween, one fixed step per frame toward a target.
#include <functional>

#include "engine/core/Object.h"

class Scaler : public engine::Component {
 public:
  bool done = true;
  float fTarget = 1;
  float fSpeed = 0.01f;

  void Scale(float value, float speed);
  void Scale(float value, float speed, std::function<void()> cb);

  void Start() override;
  unsigned frameCalls() const override { return 0; }

 private:
  engine::Task Tween(std::function<void()> cb);
  bool _running = false;
};
