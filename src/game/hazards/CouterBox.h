#pragma once
// A pull box: a body part that touches it is pulled toward its centre with a force of 1000 for
// that one step.
#include "engine/core/Object.h"

class CouterBox : public engine::Component {
 public:
  void OnCollisionEnter(const engine::Collision& c) override;
  unsigned frameCalls() const override { return 0; }
};
