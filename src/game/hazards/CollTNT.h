#pragma once
// A stop zone: every body inside it is held at rest, whatever it is.
#include "engine/core/Object.h"

class CollTNT : public engine::Component {
 public:
  void OnTriggerStay(engine::Collider& other) override;
  unsigned frameCalls() const override { return 0; }
};
