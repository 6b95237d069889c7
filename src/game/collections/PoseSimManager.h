#pragma once
// The pose shop: the pusher's five strike poses. A tapped pose plays on the pusher itself (the
// ragdoll is put out of sight meanwhile); an owned one stays, an unowned one is bought for coins
// or a video; leaving without a choice gives the pusher its earlier pose back.
#include <vector>

#include "engine/core/Object.h"
#include "game/pusher/PoseStart.h"

class ButtonWeapon;
struct PoseData;

class PoseSimManager : public engine::Component {
 public:
  engine::Ref<engine::GameObject> ui;  // parent of the buttons
  std::vector<ButtonWeapon*> btns;
  std::vector<bool> bUnLockeds, bCanUnlocks;
  int _curPose = 0;
  int _cacheID = 999;
  PoseStart _latePose = PoseStart::BoxingA;
  engine::Vec3 posPlayer;
  bool bUnlockNewPose = false;

  void SyncData();
  void LoadPose();
  void Exit();
  void Click(int id, int index);

  void Awake() override;
  unsigned frameCalls() const override { return 0; }

 private:
  const PoseData* Entry(int id) const;
  void Unlock(bool ok);
};
