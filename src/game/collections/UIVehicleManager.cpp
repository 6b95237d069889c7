/*
 * Sells and selects vehicles, and swaps the level's vehicle for a preview while the shop is open.
 * OnShowVehice opens and closes it and keeps BadLogic::bShowVehicle in step; SyncData rebuilds the
 * button states from the stored flags and the highest unlocked level. Click previews the tapped
 * vehicle, then either selects an owned one or starts a payment whose result comes back in Unlock.
 * Ids index vehiclesData, while button indexes address the two lock vectors.
 */
#include "game/collections/UIVehicleManager.h"

#include "engine/core/Registry.h"
#include "game/collections/ButtonWeapon.h"
#include "game/collections/PayToUnlock.h"
#include "game/collections/ShopEvents.h"
#include "game/collections/ShopList.h"
#include "game/flow/BadLogic.h"
#include "game/flow/LevelData.h"
#include "game/flow/PlayerControlManager.h"
#include "game/presentation/CameraControl.h"
#include "game/presentation/SoundScript.h"
#include "game/screens/GUIManager.h"
#include "game/vehicles/CarControl.h"
#include "game/vehicles/VehicleManager.h"
#include "game/weapons/WeaponData.h"

using namespace engine;

namespace {
constexpr const char* kShop = "vehicle";

VehicleManager* Vehicles() {
  auto* pcm = PlayerControlManager::Instance;
  return pcm ? pcm->vehicleManager.get() : nullptr;
}
}  // namespace

// Gives null without a vehicle manager or for an id outside the table, so callers must test the
// result. With 5 vehicles, id 4 is found and id 5 gives null.
const WeaponData* UIVehicleManager::Entry(int id) const {
  VehicleManager* vm = Vehicles();
  if (!vm || id < 0 || id >= static_cast<int>(vm->vehiclesData.size())) return nullptr;
  return &vm->vehiclesData[static_cast<size_t>(id)];
}

void UIVehicleManager::Awake() {
  btns = ShopList::Bind(*this, *root, &UIVehicleManager::Click, _bUnLockeds, _bCanUnlocks);
  // 999 is the value before any tap, so the first tap passes the repeat test in Click.
  _cacheID = _cacheIndex = 999;
}

void UIVehicleManager::OnDestroy() { BadLogic::bShowVehicle = false; }

void UIVehicleManager::SyncData() {
  _curVehicle = LevelData::CurVehicle();
  int maxLevel = LevelData::MaxLevelUnlocked();
  ShopList::Sync(btns, _bUnLockeds, _bCanUnlocks, [&](const ButtonWeapon& b) -> std::optional<ShopList::Row> {
    const WeaponData* r = Entry(b.id);
    if (!r) return std::nullopt;
    bool selected = b.id == _curVehicle;
    // The vehicle in use counts as owned, whatever is stored, and one that costs nothing is
    // everyone's (it is not sold for "-0").
    bool owned = selected || LevelData::GetFlag(StoreKeys::Unlocked(r->pathName)) ||
                 (r->typeUnlock == TypeUnlock::Coin && r->valueToUnlock <= 0);
    // The level rule is inclusive: with levelToUnlock 4, a maxLevel of 3 is too low and 4 is
    // enough.
    return ShopList::Row{r->typeUnlock, r->valueToUnlock, maxLevel >= r->levelToUnlock, owned, selected};
  });
}

void UIVehicleManager::Click(int id, int index) {
  if (!ShopList::Tappable(kShop, id, index, _bCanUnlocks)) return;
  // The same vehicle twice in a row does nothing (also after a video that did not finish).
  if (id == _cacheID) return;
  const WeaponData* r = Entry(id);
  VehicleManager* vm = Vehicles();
  if (!r || !vm) return;
  if (auto* s = SoundScript::Instance) s->Click();
  // Set before the payment starts, because Unlock receives only the result and finds the vehicle
  // through _cacheID.
  _cacheID = id;
  _cacheIndex = index;
  vm->CreatePreview(id);
  ShopEvents::Emit(kShop, id, "preview");
  // Looked up by the button's index, not by the vehicle's id.
  if (_bUnLockeds[static_cast<size_t>(index)]) {
    _curVehicle = id;
    LevelData::SetCurVehicle(id);
    vm->bUlockNewVehicle = true;
    ShopEvents::Emit(kShop, id, "select");
    SyncData();
    return;
  }
  PayToUnlock(*this, r->typeUnlock, r->valueToUnlock, &UIVehicleManager::Unlock);
}

void UIVehicleManager::Unlock(bool ok) {
  if (!ok) return;
  const WeaponData* r = Entry(_cacheID);
  if (!r) return;
  if (VehicleManager* vm = Vehicles()) vm->bUlockNewVehicle = true;
  // The flag and the choice are stored before SyncData, which rebuilds the rows from them.
  LevelData::SetFlag(StoreKeys::Unlocked(r->pathName), true);
  _curVehicle = _cacheID;
  LevelData::SetCurVehicle(_cacheID);
  ShopEvents::Emit(kShop, _cacheID, "buy");
  ShopEvents::Emit(kShop, _cacheID, "select");
  SyncData();
}

void UIVehicleManager::OnShowVehice(bool b) {
  VehicleManager* vm = Vehicles();
  CarControl* car = vm ? vm->carControl : nullptr;
  if (b && !(car && car->settled() && car->parked() && !BadLogic::bShowVehicle)) {
    // Only a vehicle standing ready beside the pusher makes way for the preview (one still
    // settling would not settle once put away, and the attempt could not start).
    if (auto* gui = GUIManager::Instance) gui->ShowVehicle(false);
    return;
  }
  // A close while the shop is not open ends here, so it moves no camera and sends no "close"
  // event.
  if (!b && !BadLogic::bShowVehicle) return;
  BadLogic::bShowVehicle = b;
  // idVehicle counts from one and shop ids from zero: idVehicle 3 is shop id 2. On opening, the
  // guard above has already made sure there is a car.
  int levelVehicle = car ? car->idVehicle - 1 : LevelData::CurVehicle();
  if (vm) vm->ShowPreview(b);
  if (b) {
    // Makes the level's own vehicle the stored choice, so that SyncData marks it as selected and
    // owned.
    LevelData::SetCurVehicle(levelVehicle);
    SyncData();
    if (auto* cam = CameraControl::Instance)
      cam->ShowPreviewCar(true, posCarView ? posCarView->position() : Vec3::zero());
  } else {
    if (auto* cam = CameraControl::Instance) cam->ShowPreviewCar(false, Vec3::zero());
    ShopEvents::Emit(kShop, LevelData::CurVehicle(), "close");
  }
}

void UIVehicleManager::NextPose() {
  if (VehicleManager* vm = Vehicles(); vm && BadLogic::bShowVehicle) vm->NextPose();
}

void UIVehicleManager::PrevPose() {
  if (VehicleManager* vm = Vehicles(); vm && BadLogic::bShowVehicle) vm->PrevPose();
}

FB_REGISTER_COMPONENT(UIVehicleManager) {
  t.Field("root", &UIVehicleManager::root);
  t.Field("posCarView", &UIVehicleManager::posCarView);
  t.Require("root").Require("posCarView");
  t.Operation("SyncData", &UIVehicleManager::SyncData);
  t.Operation("OnShowVehice", &UIVehicleManager::OnShowVehiceI);
  t.Operation("NextPose", &UIVehicleManager::NextPose);
  t.Operation("PrevPose", &UIVehicleManager::PrevPose);
}
