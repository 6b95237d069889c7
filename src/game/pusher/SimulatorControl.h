#pragma once
// A small animation driver that scene animation events may call: a jump flag, the idle-on-vehicle
// stance and copying a target's rotation.
#include "engine/core/Object.h"
#include "engine/core/Registry.h"

namespace engine {
class Animator;
}

class SimulatorControl : public engine::Component {
 public:
  engine::Ref<engine::Transform> target;
  engine::Ref<engine::Transform> tSync;
  engine::Ref<engine::Animator> animator;
  float fSmoothness = 50;

  void Jump();
  void ToIdleCar(bool b);
  void SyncTarget();
  bool jumping() const { return _bJump; }
  bool idle() const { return _bIdle; }

  void Start() override;
  unsigned frameCalls() const override { return 0; }

 private:
  bool _bJump = false;
  bool _bIdle = false;
};
