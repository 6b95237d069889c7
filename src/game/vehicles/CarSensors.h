#pragma once
// The vehicle's small sensors: the body's ground sensor, the wheels' ground sensors, the zone
// that starts a parked vehicle, the break-zone sensor and the planar wheels' break watcher.
#include <functional>

#include "engine/core/Object.h"

namespace engine {
class WheelJoint2D;
class FixedJoint2D;
}  // namespace engine

// Touching the ground (or the default layer) with the vehicle body: CarBreak.
class CarGround : public engine::Component {
 public:
  std::function<void()> CarBreak;

  void OnCollisionEnter(const engine::Collision& c) override;
  void OnCollisionStay(const engine::Collision& c) override;
  unsigned frameCalls() const override { return 0; }

 private:
  void Touch(const engine::Collision& c);
};

// Whether a wheel is on the ground; dust where it lands again while already grounded.
class WheelGround : public engine::Component {
 public:
  bool bGround = false;

  void OnCollisionEnter(const engine::Collision& c) override;
  void OnCollisionStay(const engine::Collision& c) override;
  void OnCollisionExit(const engine::Collision& c) override;
  unsigned frameCalls() const override { return 0; }
};

// A parked vehicle's zone: the first intact body part of the ragdoll inside it, on screen, calls
// the callback (the vehicle's Go) once, and the zone switches itself off until a reset.
class TriggerCheckPlayer : public engine::Component {
 public:
  std::function<void()> _cb;
  bool _bChecked = false;

  void Init(std::function<void()> a);
  void ResetTrigger();

  void OnTriggerStay(engine::Collider& other) override;
  unsigned frameCalls() const override { return 0; }
};

// The vehicle's break-zone sensor: a collider tagged Tags::TriggerVehicle entering calls back.
class CarTriggerVehicle : public engine::Component {
 public:
  std::function<void()> onTriggerVehicle;

  void OnTriggerEnter(engine::Collider& other) override;
  unsigned frameCalls() const override { return 0; }
};

// Watches a planar wheel (or fixed) joint: once it is gone, the break sound and the object leaves
// its parent.
class WheelScript : public engine::Component {
 public:
  bool isWheel = true;
  engine::Ref<engine::WheelJoint2D> wheelJoint2D;
  engine::Ref<engine::FixedJoint2D> fixedJoint2D;
  bool breaked = false;

  bool checkVehibreak() const { return breaked; }
  void playClip() {}

  void Awake() override;
  void Update() override;
  unsigned frameCalls() const override { return kUpdate; }
};
