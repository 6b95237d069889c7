/*
 * Looks after the level map in play and the per-level tables of mode, car mode and top score.
 * Awake reads the tables out of the map templates without instantiating them, then hands lookups
 * to PlayerControlManager and ScoreManager and the level count to LevelData; OnDestroy takes them
 * back. CreateMap instantiates one map and makes it current, and ResetMap, ShowMap and DestroyMap
 * act on that one. CreateMap does not destroy the map it replaces, so DestroyMap has to come
 * first.
 */
#include "game/flow/MapManager.h"

#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "game/flow/LevelBonusManager.h"
#include "game/flow/LevelData.h"
#include "game/flow/MapConfigScript.h"
#include "game/flow/PlayerControlManager.h"
#include "game/scoring/ScoreManager.h"

using namespace engine;

namespace {
// The value of a map root's MapConfigScript field, from the template's JSON.
const Json* ConfigField(const Json& root, const char* field) {
  auto comps = root.find("components");
  if (comps == root.end() || !comps->is_array()) return nullptr;
  // The first MapConfigScript entry decides, even if it lacks the field; null means the field, the
  // component or the list is absent.
  for (const Json& c : *comps) {
    if (!c.is_object()) continue;
    auto t = c.find("type");
    if (t == c.end() || !t->is_string() || t->get<std::string>() != "MapConfigScript") continue;
    auto f = c.find(field);
    return f == c.end() ? nullptr : &*f;
  }
  return nullptr;
}

// Accepts a number, cast as it is, or an enumerator's name. A missing field, an unknown name or
// another JSON type gives the value 0.
template <class E>
E EnumOf(const Json* j) {
  if (!j) return E(0);
  if (j->is_number_integer()) return E(j->get<int>());
  if (j->is_string())
    for (auto& [n, v] : EnumNames<E>::names)
      if (n == j->get<std::string>()) return E(v);
  return E(0);
}
}  // namespace

void MapManager::DeriveTables() {
  maxLevel = static_cast<int>(Maps.size());
  modePlays.fill(ModePlay::Normal);
  modeBreakCars.fill(BreakCar::Normal);
  maxScoreLevels.fill(0.f);
  // Maps past kTableSize get no entry; the lookups set in Awake answer for them with their
  // fallback.
  for (int i = 0; i < maxLevel && i < kTableSize; ++i) {
    const Template* t = Content::TryLoad(Maps[static_cast<size_t>(i)]);
    float maxScore = 0;
    ModePlay mode = ModePlay::Normal;
    BreakCar car = BreakCar::Normal;
    if (t) {
      const Json* ms = ConfigField(t->root(), "maxScore");
      if (ms && ms->is_number()) maxScore = ms->get<float>();
      mode = EnumOf<ModePlay>(ConfigField(t->root(), "modePlay"));
      car = EnumOf<BreakCar>(ConfigField(t->root(), "modeBreakCar"));
    }
    modePlays[static_cast<size_t>(i)] = mode;
    // The car mode counts only on a map whose play mode is not Normal.
    modeBreakCars[static_cast<size_t>(i)] = mode != ModePlay::Normal ? car : BreakCar::Normal;
    // A score left out or set to 0 becomes 10, as does that of a template that failed to load, so
    // a 0 from the lookup means the level has no entry.
    maxScoreLevels[static_cast<size_t>(i)] = maxScore == 0 ? 10.f : maxScore;
  }
}

void MapManager::Awake() {
  if (!Instance) Instance = this;
  // A second manager leaves the tables and lookups of the first alone.
  if (Instance != this) return;
  DeriveTables();
  LevelData::levelCount = maxLevel;
  auto in = [](int l) { return l >= 0 && l < kTableSize; };
  PlayerControlManager::modePlayOfLevel = [in](int l) {
    return Instance && in(l) ? Instance->modePlays[static_cast<size_t>(l)] : ModePlay::Normal;
  };
  PlayerControlManager::modeBreakCarOfLevel = [in](int l) {
    return Instance && in(l) ? Instance->modeBreakCars[static_cast<size_t>(l)] : BreakCar::Normal;
  };
  ScoreManager::MaxScoreLevel = [in](int l) {
    return Instance && in(l) ? Instance->maxScoreLevels[static_cast<size_t>(l)] : 0.f;
  };
  // The attempt controller may have read the mode before the tables existed.
  if (auto* pcm = PlayerControlManager::Instance) pcm->LoadNewMode();
}

void MapManager::OnDestroy() {
  if (Instance != this) return;
  Instance = nullptr;
  // With 0, ClampLevel stops capping levels until a manager wakes again.
  LevelData::levelCount = 0;
  PlayerControlManager::modePlayOfLevel = nullptr;
  PlayerControlManager::modeBreakCarOfLevel = nullptr;
  ScoreManager::MaxScoreLevel = nullptr;
}

int MapManager::StarNeed(int level) const {
  if (starNeedNextLeves.empty()) return 1;
  if (level < 0) level = 0;
  // Levels past the list use its last entry: with five entries, level 9 reads index 4.
  if (level >= static_cast<int>(starNeedNextLeves.size())) level = static_cast<int>(starNeedNextLeves.size()) - 1;
  return starNeedNextLeves[static_cast<size_t>(level)];
}

void MapManager::CreateMap(int id) {
  if (!bTest && maxLevel > 0) {
    if (id > maxLevel - 1) id = maxLevel - 1;
    if (id < 0) id = 0;
    _indexMap = id;
    const Template* t = Content::TryLoad(Maps[static_cast<size_t>(id)]);
    GameObject* go = t ? Content::Instantiate(*t) : nullptr;
    MapConfigScript* m = go ? go->GetComponent<MapConfigScript>() : nullptr;
    if (go && !m) Log::Error("map " + Maps[static_cast<size_t>(id)] + " has no MapConfigScript on its root");
    _currentMap = m ? m->ref<MapConfigScript>() : Ref<MapConfigScript>();
    // A map placed in the scene by hand (a test level) gives way to the level's own map.
    if (m && !sceneMapName.empty())
      if (GameObject* placed = Object::Find(sceneMapName); placed && placed != go && !placed->GetComponent<MapConfigScript>())
        placed->SetActive(false);
  } else if (bTest && !_currentMap) {
    if (auto* m = Object::FindObjectOfType<MapConfigScript>()) _currentMap = m->ref<MapConfigScript>();
  }
  if (auto* m = _currentMap.get()) m->RegisterBackGround();
}

void MapManager::ResetMap() {
  auto* m = _currentMap.get();
  if (!m) return;
  // A bonus or ultimate map may have hidden the level map and registered its own background, so
  // both are restored before the reset actions run.
  m->gameObject()->SetActive(true);
  m->RegisterBackGround();
  m->ResetMap();
}

void MapManager::DestroyMap() {
  // Has to come before Destroy, while the map's objects still exist.
  if (auto* pcm = PlayerControlManager::Instance) pcm->CheckPlayerParent();
  if (auto* m = _currentMap.get()) Object::Destroy(m->gameObject());
  _currentMap = Ref<MapConfigScript>();
}

void MapManager::ShowMap(bool b) {
  if (auto* m = _currentMap.get()) m->gameObject()->SetActive(b);
}

FB_REGISTER_COMPONENT(MapManager) {
  t.Field("Maps", &MapManager::Maps);
  t.Field("bTest", &MapManager::bTest);
  t.Field("starNeedNextLeves", &MapManager::starNeedNextLeves);
  t.Field("levelBonusManager", &MapManager::levelBonusManager);
  t.Field("sceneMapName", &MapManager::sceneMapName);
}
