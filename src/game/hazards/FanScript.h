#pragma once
// A spinning fan blade: it turns at fspeed while a Tags::Box volume overlaps it, and rests
// (kinematic) otherwise. Its hum, if any, is a LoopSound beside it.
#include "engine/core/Object.h"

namespace engine {
class Rigidbody;
}

class FanScript : public engine::Component {
 public:
  engine::Rigidbody* rg2d = nullptr;
  int fspeed = 1;  // radians per second

  bool inBox() const { return _bInBox; }

  void Awake() override;
  void FixedUpdate() override;
  void OnDisable() override;
  void OnTriggerStay(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
  unsigned frameCalls() const override { return kFixedUpdate; }

 private:
  bool _bInBox = false;
};
