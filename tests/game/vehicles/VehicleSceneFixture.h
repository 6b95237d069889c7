#pragma once
// The real game scene moved to a vehicle level: the level-change path of the screen flow (the
// new mode, the scene reset, the old map torn down and the level's map built), then frames until
// the vehicle has settled beside the pusher and the bar swings.
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Events.h"
#include "engine/core/Time.h"
#include "game/flow/LevelData.h"
#include "game/flow/MapManager.h"
#include "game/flow/NewBar.h"
#include "game/flow/PlayerControlManager.h"
#include "game/scoring/ScoreManager.h"
#include "game/screens/GUIManager.h"
#include "game/vehicles/CarControl.h"
#include "game/vehicles/CarPart.h"
#include "game/vehicles/VehicleManager.h"

#include "GameFixture.h"

struct VehicleEvent {
  std::string type;
  std::string action, by;
  double t = 0;       // real seconds
  double gameT = 0;   // game seconds
  double ratio = 0;   // of a strike
  std::string weapon;
  std::string name;  // of a shop
  int64_t item = -1;
};

template <class Base = ::testing::Test>
class VehicleSceneTest : public GameSceneTest<Base> {
 protected:
  using GameSceneTest<Base>::pcm;
  using GameSceneTest<Base>::Frames;

  void OnEvent(std::string_view type, const engine::EventField* f, size_t n) override {
    VehicleEvent e;
    e.type = std::string(type);
    e.t = engine::Time::unscaledTime;
    e.gameT = engine::Time::time;
    for (size_t i = 0; i < n; ++i) {
      if (f[i].key == "action") e.action = std::string(f[i].s);
      if (f[i].key == "by") e.by = std::string(f[i].s);
      if (f[i].key == "ratio") e.ratio = f[i].f;
      if (f[i].key == "weapon") e.weapon = std::string(f[i].s);
      if (f[i].key == "name") e.name = std::string(f[i].s);
      if (f[i].key == "item") e.item = f[i].i;
    }
    events.push_back(e);
  }

  // The level the scene starts on (set before SetUp), as a save that reached it has it.
  int startLevel = -1;
  void BeforeScene() override {
    if (startLevel < 0) return;
    LevelData::SetCurLevel(startLevel);
    LevelData::SetMaxLevelUnlocked(startLevel);
    level = startLevel;
  }

  // Moves to the map (a level index of the list, or a map appended to it for the test) the way
  // the screen flow changes levels.
  void GoToLevel(const std::string& map) {
    auto* mm = MapManager::Instance;
    ASSERT_NE(mm, nullptr);
    int index = -1;
    for (size_t i = 0; i < mm->Maps.size(); ++i)
      if (mm->Maps[i] == map) index = static_cast<int>(i);
    if (index < 0) {
      mm->Maps.push_back(map);
      mm->DeriveTables();
      LevelData::levelCount = mm->maxLevel;
      index = mm->maxLevel - 1;
    }
    level = index;
    LevelData::SetCurLevel(index);
    pcm->LoadNewMode();
    pcm->ResetScene();
    mm->DestroyMap();
    mm->CreateMap(index);
    Frames(1);
  }

  CarControl* Car() const {
    auto* vm = pcm->vehicleManager.get();
    return vm ? vm->carControl : nullptr;
  }

  // Frames until the vehicle stands beside the pusher and the bar swings.
  void UntilReady(int maxFrames = 600) {
    for (int i = 0; i < maxFrames; ++i) {
      CarControl* c = Car();
      if (c && c->parked() && pcm->newBar->IsSwinging()) return;
      Frames(1);
    }
    CarControl* c = Car();
    ADD_FAILURE() << "the vehicle never stood ready beside the pusher: vehicle " << (c != nullptr) << " parked "
                  << (c && c->parked()) << " settled " << (c && c->settled()) << " active "
                  << (c && c->gameObject()->activeInHierarchy()) << " bar " << pcm->newBar->IsSwinging();
  }

  // The tap on the strike control with the needle turned to read exactly `raw`.
  void Strike(float raw) {
    NewBar* bar = pcm->newBar.get();
    ASSERT_TRUE(bar && bar->IsSwinging());
    engine::Transform* needle = bar->pivot.get();
    auto set = [&](float z) { needle->SetLocalRotation({0, 0, z, std::sqrt(1 - z * z)}); };
    // The needle's turn read back as exactly `raw`: bisect, then step to the last ulp.
    float lo = 0, hi = bar->maxValue;
    for (int i = 0; i < 60; ++i) {
      float mid = 0.5f * (lo + hi);
      set(mid);
      (bar->GetRatio() < raw ? lo : hi) = mid;
    }
    float z = hi;
    for (int i = 0; i < 256; ++i) {
      set(z);
      if (bar->GetRatio() == raw) break;
      z = bar->GetRatio() < raw ? std::nextafter(z, 1.f) : std::nextafter(z, 0.f);
    }
    ASSERT_EQ(bar->GetRatio(), raw);
    pcm->OnFinishPress();
  }

  // Frames until an event of that type (and action) is seen; false after maxFrames.
  bool Until(const std::string& type, const std::string& action = "", int maxFrames = 60 * 40) {
    for (int i = 0; i < maxFrames; ++i) {
      if (Seen(type, action)) return true;
      Frames(1);
    }
    return Seen(type, action);
  }
  bool Seen(const std::string& type, const std::string& action = "") const { return !Of(type, action).empty(); }
  std::vector<VehicleEvent> Of(const std::string& type, const std::string& action = "") const {
    std::vector<VehicleEvent> out;
    for (auto& e : events)
      if (e.type == type && (action.empty() || e.action == action)) out.push_back(e);
    return out;
  }

  // The next attempt on the same level, as the result screen's exit starts it (the result screen
  // may have moved the current level on; this stays).
  void NextAttempt() {
    events.clear();
    LevelData::SetCurLevel(level);
    pcm->LoadNewMode();
    if (auto* sm = ScoreManager::Instance) sm->ResetScore();
    pcm->ResetScene();
    if (auto* mm = MapManager::Instance) mm->ResetMap();
    if (auto* g = GUIManager::Instance) g->ShowPlay(true);
    Frames(1);
  }

  std::vector<VehicleEvent> events;
  int level = 0;
};
