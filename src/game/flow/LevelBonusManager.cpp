/*
 * Runs the detour into a bonus map. Awake instantiates the map whose turn it is, records how far
 * its start marker lies from its root, and hides it. Show pauses the game and opens the hole; then
 * either the panel or AutoContinue leads to ClickContinue, which places the map so that its marker
 * meets the ragdoll, hides the level map after the fall and lets ActivateBonus reveal the new one.
 * ClickEnd closes the hole and stays in the level instead. ResetScene hides the hole and both maps
 * and, after a shown hole, prepares the next bonus map.
 */
#include "game/flow/LevelBonusManager.h"

#include "engine/core/Content.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "game/flow/BadLogic.h"
#include "game/flow/BlackHoleControl.h"
#include "game/flow/LevelData.h"
#include "game/flow/MapConfigScript.h"
#include "game/flow/MapManager.h"
#include "game/flow/PlayerControlManager.h"
#include "game/flow/TaskUtil.h"
#include "game/ragdoll/CollisionControl.h"
#include "game/ragdoll/PlayerMovement.h"

using namespace engine;

void LevelBonusManager::Awake() {
  if (!Instance) Instance = this;
  Time::screenNeverSleep = true;
  if (auto* bh = blackHoleControl.get()) bh->gameObject()->SetActive(false);
  idMapHole = TaskUtil::GetInt(StoreKeys::IdMapHole, 0);
  CreateMapHole(idMapHole);
  // Measured here, with its background list gathered, so that ShowUntil only has to place and show
  // it.
  if (auto* u = untilMap.get()) {
    Measure(u, _directionUntil, _fDistanceUntil);
    u->bgInits();
    u->gameObject()->SetActive(false);
  }
}

// The ultimate's arena is shown once, for no step, so that its shapes are made now: showing it in
// flight then allocates nothing.
void LevelBonusManager::Start() {
  auto* u = untilMap.get();
  if (!u || u->gameObject()->activeSelf()) return;
  u->gameObject()->SetActive(true);
  Physics::SyncTransforms();
  u->gameObject()->SetActive(false);
}

void LevelBonusManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

// The offset from root to marker is kept as a unit direction and a length; a map without a marker
// gets zeros, so PlaceOn puts its root on the point itself. A marker 3 right and 4 up gives (0.6,
// 0.8) and 5; for the point (10, 10) the root then goes to (7, 6).
void LevelBonusManager::Measure(MapConfigScript* m, Vec2& dir, float& dist) {
  dir = {0, 0};
  dist = 0;
  if (!m || !m->posStart) return;
  Vec3 a = m->transform().position(), b = m->posStart->position();
  Vec2 d{b.x - a.x, b.y - a.y};
  dist = d.magnitude();
  dir = d.normalized();
}

Vec3 LevelBonusManager::PlaceOn(Vec3 p, Vec2 direction, float distance) {
  return {p.x - distance * direction.x, p.y - distance * direction.y, 0};
}

bool LevelBonusManager::RagdollRoot(Vec3& out) {
  auto* pcm = PlayerControlManager::Instance;
  if (!pcm || !pcm->playerMovement) return false;
  auto* root = pcm->playerMovement->collisionControls[1];
  if (!root) return false;
  out = root->transform().position();
  return true;
}

Vec3 LevelBonusManager::PosStartBonus() const {
  auto* m = mapConfig.get();
  if (!m || !m->posStart) return Vec3::zero();
  return m->posStart->position();
}

void LevelBonusManager::CreateMapHole(int id) {
  if (goLevels.empty()) return;
  // An id stored when the list was longer falls back to the first map.
  if (id < 0 || id >= static_cast<int>(goLevels.size())) id = 0;
  std::string path = goLevels[static_cast<size_t>(id)];
  if (path.empty()) path = goLevels[0];
  const Template* t = Content::TryLoad(path);
  GameObject* go = t ? Content::Instantiate(*t, &transform()) : nullptr;
  auto* m = go ? go->GetComponent<MapConfigScript>() : nullptr;
  mapConfig = m ? m->ref<MapConfigScript>() : Ref<MapConfigScript>();
  // m is null when the template failed to load or has no MapConfigScript; Measure then zeroes the
  // offset.
  Measure(m, _direction, _fDistance);
  if (go) go->SetActive(false);
}

void LevelBonusManager::PlaceMap(MapConfigScript* m, Vec2 dir, float dist) {
  Vec3 p;
  if (!m || !RagdollRoot(p)) return;
  m->transform().SetPosition(PlaceOn(p, dir, dist));
}

void LevelBonusManager::Show(std::function<void()> a, bool bVideo) {
  _bShowUI = bVideo;
  BadLogic::PauseGame();
  _show = std::move(a);
  auto* bh = blackHoleControl.get();
  if (!bh) {
    ShowDone();
    return;
  }
  bh->gameObject()->SetActive(true);
  Vec3 p;
  // Only x and y follow the ragdoll; the hole keeps its own depth.
  if (RagdollRoot(p)) bh->transform().SetPosition({p.x, p.y, bh->transform().position().z});
  bh->Show([this] { ShowDone(); });
}

void LevelBonusManager::ShowDone() {
  if (_bShowUI) {
    if (auto* u = tUI.get()) u->SetActive(true);
  } else {
    StartTask(AutoContinue());
  }
  // ResetScene reads this to decide whether the turn passes to the next map.
  _bShowMaped = true;
  if (_show) _show();
}

Task LevelBonusManager::AutoContinue() {
  co_await WaitRealSeconds(0.1f);
  ClickContinue();
  // The count starts when ClickContinue returns, not when OnContinue lets the ragdoll go on.
  co_await WaitRealSeconds(10.f);
  if (UnblockItems) UnblockItems();
}

void LevelBonusManager::ClickContinue() {
  // Uses the ragdoll's position at this moment, before the fall starts and while the map is still
  // hidden.
  PlaceMap(mapConfig.get(), _direction, _fDistance);
  if (auto* u = tUI.get()) u->SetActive(false);
  auto* bh = blackHoleControl.get();
  auto afterFall = [this] {
    if (auto* mm = MapManager::Instance) mm->ShowMap(false);
    StartTask(ActivateBonus());
  };
  if (bh)
    bh->FallHole(afterFall);
  else
    afterFall();
}

Task LevelBonusManager::ActivateBonus() {
  co_await WaitRealSeconds(0.5f);
  if (auto* m = mapConfig.get()) {
    m->gameObject()->SetActive(true);
    // RegisterBackGround copies each rectangle's min and max, so the bounds are renewed first to
    // account for the move in ClickContinue.
    m->RenewBound();
    m->RegisterBackGround();
  }
  if (auto* bh = blackHoleControl.get())
    bh->ContinueHole([this] { OnContinue(); });
  else
    OnContinue();
}

void LevelBonusManager::OnContinue() {
  if (auto* pcm = PlayerControlManager::Instance) {
    pcm->bHole = false;
    pcm->ContinueHole(true);
  }
}

void LevelBonusManager::ClickEnd() {
  if (auto* u = tUI.get()) u->SetActive(false);
  // The hole closes: the attempt goes on in the level map and may end again.
  auto done = [] {
    if (auto* pcm = PlayerControlManager::Instance) {
      pcm->bHole = false;
      pcm->ContinueHole(false);
    }
  };
  if (auto* bh = blackHoleControl.get())
    bh->Hide(done);
  else
    done();
}

void LevelBonusManager::ShowUntil(bool b) {
  if (!b) return;
  auto* bonus = mapConfig.get();
  // The ultimate's map stays away while the bonus map is in use.
  if (bonus && bonus->gameObject()->activeSelf()) return;
  auto* u = untilMap.get();
  if (!u) return;
  if (auto* mm = MapManager::Instance) mm->ShowMap(false);
  PlaceMap(u, _directionUntil, _fDistanceUntil);
  u->RenewBound();
  u->RegisterBackGround();
  u->gameObject()->SetActive(true);
}

void LevelBonusManager::ResetScene() {
  // Cancels a pending AutoContinue or ActivateBonus, which would otherwise carry on into the new
  // attempt.
  StopAllTasks();
  if (_bShowMaped) {
    _bShowMaped = false;
    idMapHole += 1;
    // With three maps the turn goes 0, 1, 2, 0.
    if (idMapHole >= static_cast<int>(goLevels.size())) idMapHole = 0;
    TaskUtil::SetInt(StoreKeys::IdMapHole, idMapHole);
    if (auto* m = mapConfig.get()) Object::Destroy(m->gameObject());
    mapConfig = Ref<MapConfigScript>();
    CreateMapHole(idMapHole);
  }
  _bShowUI = false;
  if (auto* bh = blackHoleControl.get()) bh->gameObject()->SetActive(false);
  if (auto* m = mapConfig.get()) {
    m->gameObject()->SetActive(false);
    m->ResetMap();
  }
  if (auto* u = untilMap.get()) {
    u->gameObject()->SetActive(false);
    u->ResetMap();
  }
}

FB_REGISTER_COMPONENT(LevelBonusManager) {
  t.Field("goLevels", &LevelBonusManager::goLevels);
  t.Field("untilMap", &LevelBonusManager::untilMap);
  t.Field("blackHoleControl", &LevelBonusManager::blackHoleControl);
  t.Field("tUI", &LevelBonusManager::tUI);
  t.Operation("ClickContinue", &LevelBonusManager::ClickContinue);
  t.Operation("ClickEnd", &LevelBonusManager::ClickEnd);
}
