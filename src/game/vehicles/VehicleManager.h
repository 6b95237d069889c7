#pragma once
// The scene's vehicle list and the vehicle shop's hooks: which vehicles exist (their template
// names, unlock rules, the height each stands at), the level's current vehicle (each vehicle
// registers itself here when it starts) and the shop button shown in vehicle levels. The seat
// preview templates ("Vehicles/" + name + "P") carry a VehiclePreview: their seat markers.
#include <vector>

#include "engine/core/Object.h"
#include "game/weapons/WeaponData.h"

namespace engine {
class Template;
}
class CarControl;

class VehicleManager : public engine::Component {
 public:
  engine::Ref<engine::GameObject> btnVehicle;
  engine::Ref<engine::GameObject> btnFlip;
  std::vector<WeaponData> vehiclesData;
  CarControl* carControl = nullptr;
  engine::Ref<engine::Transform> tGround;
  std::vector<float> fRangesY;
  int currentPos = 0;
  int maxPos = 0;
  bool bUlockNewVehicle = false;

  // The shop button in vehicle levels, the pusher's flip button in the others.
  void VehicleMode(bool b);
  // The vehicle list's entry of vehicle number id (counted from 1), or null.
  const WeaponData* DataOfVehicle(int idVehicle) const;

  void OnDestroy() override;
  unsigned frameCalls() const override { return 0; }
};

class VehiclePreview : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Transform>> posPlayer;

  // The seats' local positions as a preview template gives them (every child of its root but the
  // first, in order), read without building the preview.
  static std::vector<engine::Vec3> SeatPositions(const engine::Template& preview);

  void Awake() override;
  unsigned frameCalls() const override { return 0; }
};
