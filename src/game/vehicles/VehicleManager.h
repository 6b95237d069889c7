#pragma once
// The scene's vehicle list and the vehicle shop's stage: which vehicles exist (their template
// names, unlock rules, the height each stands at), the level's current vehicle (each vehicle
// registers itself here when it starts) and the shop button shown in vehicle levels. While the
// shop is open the level's vehicle is put away and a seat preview ("Vehicles/" + name + "P", with
// a VehiclePreview: its seat markers) stands in its place with the ragdoll on one of its seats;
// the user steps through the seats and the chosen seat is stored per vehicle. When the shop
// closes, the level's vehicle comes back, or a newly chosen one is built in its place.
#include <vector>

#include "engine/core/Object.h"
#include "game/weapons/WeaponData.h"

namespace engine {
class Template;
}
class CarControl;
class VehiclePreview;

class VehicleManager : public engine::Component {
 public:
  engine::Ref<engine::GameObject> btnVehicle;
  engine::Ref<engine::GameObject> btnFlip;
  std::vector<WeaponData> vehiclesData;
  CarControl* carControl = nullptr;
  engine::Ref<engine::Transform> tGround;
  std::vector<float> fRangesY;
  engine::Ref<VehiclePreview> _vehiclePreview;  // the preview copy on show, if any
  int currentPos = 0;
  int maxPos = 0;
  int _currentID = 0;
  bool bUlockNewVehicle = false;

  // The shop button in vehicle levels, the pusher's flip button in the others.
  void VehicleMode(bool b);
  // The vehicle list's entry of vehicle number id (counted from 1), or null.
  const WeaponData* DataOfVehicle(int idVehicle) const;

  // The shop opens (true): the level's vehicle is put away and the preview of its own kind shown;
  // or closes (false): the preview goes, and the level's vehicle comes back with the ragdoll on
  // its chosen seat, or (a vehicle was chosen or bought meanwhile) is replaced by the chosen one.
  void ShowPreview(bool b);
  // The preview of vehicle index id with the ragdoll on its first seat (the stored seat is where
  // stepping goes on from).
  void CreatePreview(int id);
  // The next / previous seat of the preview, wrapping round; the seat is stored for the vehicle.
  void NextPose();
  void PrevPose();
  // Vehicle index id built in place of the level's current vehicle (as the shop's close does after
  // a new choice); nothing when that vehicle is already there or there is none.
  void UseVehicle(int id);
  // Where vehicle index id stands: the ground reference's height plus its own height.
  float StandY(int id) const;

  void OnDestroy() override;
  unsigned frameCalls() const override { return 0; }

 private:
  void SyncPose();
  void DestroyPreview();
  void ReplaceVehicle();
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
