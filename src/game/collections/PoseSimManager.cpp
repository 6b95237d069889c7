/*
 * Runs the pose shop on the live pusher rather than on a copy of it. LoadPose remembers the
 * pusher's pose and the ragdoll's place, Click tries a pose on and either keeps it or starts a
 * purchase that ends in Unlock, and Exit puts back what was not chosen. LoadPose has to run before
 * Exit, which restores from _latePose and posPlayer. bUnlockNewPose carries the outcome of the
 * last tap to Exit.
 */
#include "game/collections/PoseSimManager.h"

#include "engine/core/Events.h"
#include "engine/core/Registry.h"
#include "game/collections/ButtonWeapon.h"
#include "game/collections/ShopEvents.h"
#include "game/collections/ShopList.h"
#include "game/collections/SkinContainer.h"
#include "game/flow/LevelData.h"
#include "game/flow/PlayerControlManager.h"
#include "game/flow/TaskUtil.h"
#include "game/presentation/SoundScript.h"
#include "game/pusher/PlayerSimulator.h"
#include "game/ragdoll/PlayerMovement.h"
#include "game/collections/PayToUnlock.h"

using namespace engine;

namespace {
constexpr const char* kShop = "pose";
// Out of sight above everything while the pusher shows its poses.
constexpr float kAway = 100000;

std::string OwnedKey(const PoseData& r, int id) { return StoreKeys::PoseUnlocked(PoseStartName(r.poseStart), id); }
}  // namespace

// Null without a container or for an id outside the table; otherwise a pointer into the
// container's own vector, to be used at once and not kept.
const PoseData* PoseSimManager::Entry(int id) const {
  auto* pcm = PlayerControlManager::Instance;
  if (!pcm || !pcm->skinContainer.get()) return nullptr;
  const auto& t = pcm->skinContainer->poseDatas;
  if (id < 0 || id >= static_cast<int>(t.size())) return nullptr;
  return &t[static_cast<size_t>(id)];
}

void PoseSimManager::Awake() {
  btns = ShopList::Bind(*this, *ui, &PoseSimManager::Click, bUnLockeds, bCanUnlocks);
  // 999 stands for no tap yet; Exit reports it as -1.
  _cacheID = 999;
}

void PoseSimManager::SyncData() {
  auto* pcm = PlayerControlManager::Instance;
  PlayerSimulator* sim = pcm ? pcm->playerSimulator : nullptr;
  _curPose = sim ? static_cast<int>(sim->poseStart) : 0;
  int maxLevel = LevelData::MaxLevelUnlocked();
  ShopList::Sync(btns, bUnLockeds, bCanUnlocks, [&](const ButtonWeapon& b) -> std::optional<ShopList::Row> {
    const PoseData* r = Entry(b.id);
    if (!r) return std::nullopt;
    // A button's id is both its row in poseDatas and the number of its PoseStart, so the two
    // orders must agree for the right button to show as selected.
    bool selected = b.id == _curPose;
    // The pose the pusher strikes with counts as owned, whatever is stored.
    bool owned = selected || TaskUtil::GetInt(OwnedKey(*r, b.id), 0) != 0;
    return ShopList::Row{r->typeUnlock, r->valueToUnlock, maxLevel >= r->levelNeedUnlock, owned, selected};
  });
}

void PoseSimManager::Click(int id, int index) {
  if (!ShopList::Tappable(kShop, id, index, bCanUnlocks)) return;
  const PoseData* r = Entry(id);
  auto* pcm = PlayerControlManager::Instance;
  if (!r || !pcm || !pcm->playerSimulator) return;
  if (auto* s = SoundScript::Instance) s->Click();
  _cacheID = id;
  pcm->playerSimulator->SetPoseStart(r->poseStart, true);
  ShopEvents::Emit(kShop, id, "preview");
  // Tappable checked the index against bCanUnlocks, and Bind gives both lists one entry a button,
  // so it is in range here too.
  if (bUnLockeds[static_cast<size_t>(index)]) {
    bUnlockNewPose = true;
    ShopEvents::Emit(kShop, id, "select");
    SyncData();
    return;
  }
  // Cleared before payment is asked for: unless Unlock sets it again, Exit goes back to _latePose.
  bUnlockNewPose = false;
  PayToUnlock(*this, r->typeUnlock, r->valueToUnlock, &PoseSimManager::Unlock);
}

void PoseSimManager::Unlock(bool ok) {
  if (!ok) return;
  const PoseData* r = Entry(_cacheID);
  if (!r) return;
  bUnlockNewPose = true;
  TaskUtil::SetInt(OwnedKey(*r, _cacheID), 1);
  ShopEvents::Emit(kShop, _cacheID, "buy");
  ShopEvents::Emit(kShop, _cacheID, "select");
  SyncData();
}

void PoseSimManager::LoadPose() {
  bUnlockNewPose = false;
  SyncData();
  auto* pcm = PlayerControlManager::Instance;
  if (!pcm || !pcm->playerSimulator) return;
  PlayerSimulator* sim = pcm->playerSimulator;
  _latePose = sim->poseStart;
  if (PlayerMovement* pm = pcm->playerMovement) {
    posPlayer = pm->transform().position();
    // Only the height changes: from (1, 0, 5) the ragdoll goes to (1, 100000, 5).
    pm->transform().SetPosition({posPlayer.x, kAway, posPlayer.z});
  }
  sim->bPreview = true;
  sim->SetPoseStart(sim->poseStart, true);
}

void PoseSimManager::Exit() {
  auto* pcm = PlayerControlManager::Instance;
  if (pcm) {
    pcm->ShowBar(false);
    if (PlayerMovement* pm = pcm->playerMovement) pm->transform().SetPosition(posPlayer);
    if (PlayerSimulator* sim = pcm->playerSimulator) {
      sim->SimPreview(false);
      if (!bUnlockNewPose) sim->SetPoseStart(_latePose, false);
    }
  }
  // Synced after the pose is put back, so that _curPose and the buttons follow the pose the pusher
  // keeps.
  SyncData();
  ShopEvents::Emit(kShop, _cacheID == 999 ? -1 : _cacheID, "close");
}

FB_REGISTER_COMPONENT(PoseSimManager) {
  t.Field("ui", &PoseSimManager::ui);
  t.Require("ui");
  t.Operation("SyncData", &PoseSimManager::SyncData);
  t.Operation("LoadPose", &PoseSimManager::LoadPose);
  t.Operation("Exit", &PoseSimManager::Exit);
}
