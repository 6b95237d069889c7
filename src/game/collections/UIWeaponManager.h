#pragma once
// The weapon shop: the pusher's guns for the gun levels. An owned weapon is chosen with a tap
// (and the screen closes); an unowned one is bought for coins or a video and chosen at once (the
// screen stays). The chosen weapon counts as owned only when its key says so.
#include <vector>

#include "engine/core/Object.h"

class ButtonWeapon;
struct WeaponData;

class UIWeaponManager : public engine::Component {
 public:
  engine::Ref<engine::GameObject> root;  // parent of the buttons
  std::vector<ButtonWeapon*> btns;
  std::vector<bool> _bUnLockeds, _bCanUnlocks;
  int _curWeapon = 0;
  int _cacheID = 999, _cacheIndex = 999;

  void SyncData();
  void Click(int id, int index);

  void Awake() override;
  void Start() override;
  unsigned frameCalls() const override { return 0; }

 private:
  const WeaponData* Entry(int id) const;
  void Unlock(bool ok);
};
