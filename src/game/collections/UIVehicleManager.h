#pragma once
// The vehicle shop, open over a vehicle level before the strike: the level's vehicle makes way for
// a preview of the tapped one with the ragdoll on a seat. An owned vehicle is chosen with a tap;
// an unowned one is bought for coins or a video and chosen at once. The chosen vehicle counts as
// owned whatever is stored, and it replaces the level's vehicle when the shop closes.
#include <vector>

#include "engine/core/Object.h"

class ButtonWeapon;
class VehicleManager;
struct WeaponData;

class UIVehicleManager : public engine::Component {
 public:
  engine::Ref<engine::GameObject> root;       // parent of the buttons
  engine::Ref<engine::Transform> posCarView;  // where the camera looks while the shop is open
  std::vector<ButtonWeapon*> btns;
  std::vector<bool> _bUnLockeds, _bCanUnlocks;
  int _curVehicle = 0;
  int _cacheID = 999, _cacheIndex = 999;

  void SyncData();
  void Click(int id, int index);
  // The shop screen opens (true) or closes (false).
  void OnShowVehice(bool b);
  void OnShowVehiceI(int b) { OnShowVehice(b != 0); }
  // The seat arrows under the preview (the scene's vehicle list steps the seats).
  void NextPose();
  void PrevPose();

  void Awake() override;
  // A scene that goes with the shop open (a reload) leaves no open shop behind.
  void OnDestroy() override;
  unsigned frameCalls() const override { return 0; }

 private:
  const WeaponData* Entry(int id) const;
  void Unlock(bool ok);
};
