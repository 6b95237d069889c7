#pragma once
// The wind that holds the waiting ragdoll in a vehicle level: a brake on rightward motion and a
// push along axis.y, each velocity component capped at maxVel. The attempt controller places it
// at the ragdoll's resting point and switches it on while the ragdoll waits for the vehicle.
#include "engine/core/Object.h"

class CarWinZone : public engine::Component {
 public:
  engine::Vec2 axis{0, 0};
  float velAxis = 0;
  float maxVel = 0;

  engine::Vec2 Hold(engine::Vec2 v, float mass) const;

  void OnTriggerStay(engine::Collider& other) override;
  unsigned frameCalls() const override { return 0; }
};
