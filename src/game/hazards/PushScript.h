#pragma once
// A block that slides back and forth between two markers: it waits timedelay at each end, then
// moves at fSpeed, but only while a Tags::Box volume overlaps it (outside every one it holds still
// where it is). Each time it is enabled it starts again from posStart.
#include "engine/core/Object.h"

namespace engine {
class Rigidbody;
}

class PushScript : public engine::Component {
 public:
  engine::Ref<engine::Transform> posStart, posEnd;
  float fSpeed = 30;
  float timedelay = 0;
  engine::Rigidbody* rg2d = nullptr;
  float timeDelayOnStart = 1;

  void _Start();
  void Push();

  bool up() const { return _bUp; }
  bool inBox() const { return _bInBox; }
  engine::Vec2 startPoint() const { return _posStart; }
  engine::Vec2 endPoint() const { return _posEnd; }

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnTriggerStay(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
  void OnCollisionEnter(const engine::Collision& c) override;
  unsigned frameCalls() const override { return 0; }

 private:
  engine::Task Move(engine::Vec2 target);
  engine::Vec2 _posStart, _posEnd;
  engine::Vec2 _at;  // where the block is (its kinematic moves land at the next step)
  bool _bUp = true;
  bool _bInBox = false;
};
