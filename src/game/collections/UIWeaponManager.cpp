/*
 * Sells and selects the pusher's weapons. SyncData rebuilds the button states from the stored
 * choice, the unlock flags and the highest unlocked level. Click selects an owned weapon or sends
 * an unowned one to PayToUnlock, which reports to Unlock. Both paths store the choice, have the
 * gun manager create the weapon and end in SyncData, but only the selection of an owned weapon
 * closes the screen.
 */
#include "game/collections/UIWeaponManager.h"

#include "engine/core/Registry.h"
#include "game/collections/ButtonWeapon.h"
#include "game/collections/ShopEvents.h"
#include "game/collections/ShopList.h"
#include "game/flow/LevelData.h"
#include "game/flow/PlayerControlManager.h"
#include "game/flow/TaskUtil.h"
#include "game/presentation/SoundScript.h"
#include "game/collections/PayToUnlock.h"
#include "game/screens/GUIManager.h"
#include "game/weapons/GunManager.h"
#include "game/weapons/WeaponData.h"

using namespace engine;

namespace {
constexpr const char* kShop = "weapon";

GunManager* Guns() {
  auto* pcm = PlayerControlManager::Instance;
  return pcm ? pcm->gunManager.get() : nullptr;
}
}  // namespace

// Gives null without a gun manager or for an id outside weaponsData; Click and Unlock then leave
// the choice as it was.
const WeaponData* UIWeaponManager::Entry(int id) const {
  GunManager* g = Guns();
  if (!g || id < 0 || id >= static_cast<int>(g->weaponsData.size())) return nullptr;
  return &g->weaponsData[static_cast<size_t>(id)];
}

void UIWeaponManager::Awake() {
  btns = ShopList::Bind(*this, *root, &UIWeaponManager::Click, _bUnLockeds, _bCanUnlocks);
  _cacheID = _cacheIndex = 999;
}

// Runs after Awake has bound the buttons, since SyncData works on btns.
void UIWeaponManager::Start() { SyncData(); }

void UIWeaponManager::SyncData() {
  _curWeapon = LevelData::CurWeapon();
  int maxLevel = LevelData::MaxLevelUnlocked();
  // The chosen weapon counts as owned only when its key says so.
  ShopList::Sync(btns, _bUnLockeds, _bCanUnlocks, [&](const ButtonWeapon& b) -> std::optional<ShopList::Row> {
    const WeaponData* r = Entry(b.id);
    if (!r) return std::nullopt;
    return ShopList::Row{r->typeUnlock, r->valueToUnlock, maxLevel >= r->levelToUnlock,
                         LevelData::GetFlag(StoreKeys::Unlocked(r->pathName)), b.id == _curWeapon};
  });
}

void UIWeaponManager::Click(int id, int index) {
  if (!ShopList::Tappable(kShop, id, index, _bCanUnlocks)) return;
  // The same weapon twice in a row does nothing (also after a video that did not finish).
  if (id == _cacheID) return;
  const WeaponData* r = Entry(id);
  if (!r) return;
  if (auto* s = SoundScript::Instance) s->Click();
  // Unlock receives only a result flag, so the weapon being paid for is remembered here.
  _cacheID = id;
  _cacheIndex = index;
  ShopEvents::Emit(kShop, id, "preview");
  if (_bUnLockeds[static_cast<size_t>(index)]) {
    _curWeapon = id;
    LevelData::SetCurWeapon(id);
    // CreateWeapon is given no id, so the choice is stored before the call.
    if (GunManager* g = Guns()) g->CreateWeapon();
    ShopEvents::Emit(kShop, id, "select");
    if (auto* gui = GUIManager::Instance) gui->ShowWeapon(false);
    SyncData();
    return;
  }
  PayToUnlock(*this, r->typeUnlock, r->valueToUnlock, &UIWeaponManager::Unlock);
}

void UIWeaponManager::Unlock(bool ok) {
  if (!ok) return;
  const WeaponData* r = Entry(_cacheID);
  if (!r) return;
  // Without this flag SyncData would show the new weapon as chosen but not owned.
  LevelData::SetFlag(StoreKeys::Unlocked(r->pathName), true);
  _curWeapon = _cacheID;
  LevelData::SetCurWeapon(_cacheID);
  if (GunManager* g = Guns()) g->CreateWeapon();
  ShopEvents::Emit(kShop, _cacheID, "buy");
  ShopEvents::Emit(kShop, _cacheID, "select");
  SyncData();
}

FB_REGISTER_COMPONENT(UIWeaponManager) {
  t.Field("root", &UIWeaponManager::root);
  t.Require("root");
  t.Operation("SyncData", &UIWeaponManager::SyncData);
}
