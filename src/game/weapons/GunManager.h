#pragma once
// The weapon mount of the attempt controller: in a vehicle level of the gun kind it hangs the
// chosen weapon at the pusher's hip, and once the strike has broken the vehicle it turns the gun
// on the flying ragdoll and fires it, the pusher's hands on its grips.
#include <functional>
#include <vector>

#include "engine/core/Object.h"
#include "game/weapons/WeaponData.h"

class GunControl;
class GunConnectIK;

class GunManager : public engine::Component {
 public:
  static inline GunManager* Instance = nullptr;

  engine::Ref<engine::Transform> pivotGun;
  engine::Ref<engine::Transform> posGunInPivot;
  GunControl* gunControl = nullptr;
  GunConnectIK* gunConnectIK = nullptr;
  std::vector<WeaponData> weaponsData;
  engine::Ref<engine::GameObject> buttonChangeWeapon;

  void SynData();
  void CreateWeapon();
  void ResetGun();
  void ActiveGun(std::function<void()> action);

  bool modeGun() const { return _bModeGun; }
  bool aiming() const { return _bUpdate; }
  // The entry of the stored current weapon (the first when the stored one is not in the list).
  int CurrentIndex() const;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  unsigned frameCalls() const override { return kUpdate; }

 private:
  void ReadMode();
  // The first gun level ever played unlocks and selects the list's first weapon, once.
  void GrantFirstWeapon();
  void Mount(engine::Transform* parent);
  engine::Ref<engine::Transform> _target;
  bool _bUpdate = false;
  bool _bModeGun = true;
};
