#pragma once
// The joint wrappers of the breakable vehicle pieces: one family with three operations in a fixed
// order (switch the joint on or off, set its break limits, rebuild it on a reset). Each wrapper
// looks up the joint on its own object; an operation a wrapper does not support throws.
#include "engine/core/Object.h"

namespace engine {
class Rigidbody;
class HingeJoint;
class FixedJoint;
class WheelJoint2D;
class ConfigurableJoint;
}  // namespace engine

class _Joint : public engine::Component {
 public:
  virtual void Active(bool b) = 0;
  virtual void SetForce(float forceBreak, float tor) = 0;
  virtual void ResetPart(engine::Rigidbody* rgConnect) = 0;
  unsigned frameCalls() const override { return 0; }

 protected:
  [[noreturn]] static void NotImplemented(const char* type, const char* op);
};

class _HingeJoint3D : public _Joint {
 public:
  engine::HingeJoint* _hingeJoint = nullptr;

  void Active(bool b) override;
  void SetForce(float forceBreak, float tor) override;
  void ResetPart(engine::Rigidbody* rgConnect) override;
  // The wrapped joint, or null once it was destroyed or broke.
  engine::HingeJoint* joint() const;

  void Awake() override;
};

class _FixedJoint : public _Joint {
 public:
  engine::FixedJoint* _joint = nullptr;

  void Active(bool b) override;
  void SetForce(float forceBreak, float tor) override;
  void ResetPart(engine::Rigidbody* rgConnect) override;
  engine::FixedJoint* joint() const;

  void Awake() override;
};

class _WheelJoint : public _Joint {
 public:
  engine::WheelJoint2D* _wheelJoint2D = nullptr;

  void Active(bool b) override;
  void SetForce(float forceBreak, float tor) override;
  void ResetPart(engine::Rigidbody* rgConnect) override;

  void Awake() override;
};

class CfJoint3D : public _Joint {
 public:
  engine::ConfigurableJoint* configurableJoint = nullptr;

  void Active(bool b) override;
  void SetForce(float forceBreak, float tor) override;
  void ResetPart(engine::Rigidbody* rgConnect) override;

  void Awake() override;
};
