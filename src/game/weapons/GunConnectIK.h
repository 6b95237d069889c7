#pragma once
// The pusher's arm rig for its gun (on the pusher's "IK" object): the shoulder point the gun is
// aimed from (the rig's first child), the two hand targets (the children of its second child) and
// the gun's rest mount at the hip. While the gun fires, the pusher's arms reach for the hand
// targets (two-bone reach of upper arm and forearm, after the animation has posed them).
#include "engine/core/Object.h"

class PlayerSimulator;

class GunConnectIK : public engine::Component {
 public:
  engine::Ref<engine::Transform> root;
  engine::Ref<engine::Transform> ikHandA;
  engine::Ref<engine::Transform> ikHandB;
  engine::Ref<engine::Transform> posGun;
  // The arms follow the hand targets.
  bool bHold = false;

  // The forearm's length to the hand, as a share of the upper arm's (the rig's proportions).
  static constexpr float kForearmShare = 0.36f / 0.33f;
  // The bone directions (degrees from +x, in the plane) that put the end of a two-bone chain
  // from `shoulder` at `target` (as near as its length allows), elbow bent downward.
  static void Reach(engine::Vec2 shoulder, engine::Vec2 target, float l1, float l2, float& upper, float& fore);

  void Awake() override;
  void LateUpdate() override;
  unsigned frameCalls() const override { return kLateUpdate; }

 private:
  void ReachArm(int upper, int fore, engine::Transform* target);
  PlayerSimulator* _pusher = nullptr;
  float _upperArm = 0;  // measured on the rig, the first time the hands hold
};
