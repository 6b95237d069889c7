#pragma once
// The one fixture of the game's tests.
//
// Every test starts from a fresh engine with an empty scene, a save directory of its own with
// both stores open, the shipped content, silent audio, fresh input and the game's globals at their
// start values (ResetGameGlobals), and ends by putting all of that back. A frame is kFrame of real
// time (the game's headless frame) unless a test asks for another step.
//
//   GameTest            the empty scene
//   GameSceneTest<>     the real game scene (build index 1) loaded, with the intro skipped
//   GameTestBase<B>     either of them over another gtest base (TestWithParam<P> for TEST_P)
//
// A fixture built on these may turn on, in its constructor, what it wants recorded: the names of
// the sounds played (recordSounds), the events of some types (recordTypes), the log lines
// (captureLog); and may start the advert and analytics stand-ins (StartServices). Nothing is
// recorded unless asked, so the tests that count allocations see only the game's.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/Events.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/services/Services.h"
#include "engine/services/WebRequest.h"
#include "engine/store/Store.h"
#include "game/ads/AllInOne.h"
#include "game/flow/BadLogic.h"
#include "game/flow/Cinematic.h"
#include "game/flow/ComfortSettings.h"
#include "game/flow/LevelData.h"
#include "game/flow/PlayerControlManager.h"
#include "game/ragdoll/CollisionControl.h"
#include "game/ragdoll/PlayerMovement.h"
#include "game/scoring/CoinManager.h"

// One event as the recording keeps it: its type and the fields the tests look at.
struct SeenEvent {
  std::string type, kind, action, name, by;
  bool ok = false, active = false;
  double t = 0;     // real clock
  double game = 0;  // game clock
};

// The game's process-wide state that a test may leave changed: the pause and attempt flags and
// the self-creating wallet.
inline void ResetGameGlobals() {
  BadLogic::UnPauseGame();
  BadLogic::playing = false;
  BadLogic::bLose = false;
  BadLogic::bLoading = false;
  BadLogic::bShowVehicle = false;
  CoinManager::ResetForTests();
  ComfortSettings::Forget();
}

template <class Base = ::testing::Test>
class GameTestBase : public Base {
 public:
  static constexpr double kFrame = 1.0 / 60;

 protected:
  void SetUp() override {
    using namespace engine;
    namespace fs = std::filesystem;
    Services::Shutdown();
    Engine::Get().Reset();
    Physics::ResetSettings();
    Input::Reset();
    Log::SetQuiet(true);
    ResetGameGlobals();
    std::string tmpl = (fs::temp_directory_path() / "fb-game-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    ASSERT_TRUE(Store::OpenAll(dir));
    Content::SetRoot(FB_CONTENT_DIR);
    AudioSettings audio;
    audio.headless = true;
    audio.soundDir = std::string(FB_CONTENT_DIR) + "/sounds";
    Audio::Init(audio);
    _listener = EventLog::AddListener([this](std::string_view type, const EventField* f, size_t n, std::string_view) {
      Record(type, f, n);
      OnEvent(type, f, n);
    });
    // From here on: what the test does, not the set-up.
    if (captureLog) Log::SetSink([this](LogLevel, std::string_view l) { log.emplace_back(l); });
  }

  void TearDown() override {
    using namespace engine;
    EventLog::RemoveListener(_listener);
    Services::Shutdown();
    Engine::Get().Reset();
    Audio::StopAll();
    Store::CloseAll();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    ResetGameGlobals();
    Input::Reset();
    Log::SetSink(nullptr);
    Log::SetQuiet(false);
  }

  // Every event, for fixtures that watch for their own.
  virtual void OnEvent(std::string_view, const engine::EventField*, size_t) {}

  static void Frames(int n, double dt = kFrame) {
    for (int i = 0; i < n; ++i) {
      engine::Engine::Get().RunFrame(dt);
      engine::Input::EndFrame();
    }
  }
  static void Seconds(double s, double dt = kFrame) { Frames(static_cast<int>(s / dt + 0.5), dt); }

  // Closes and reopens the stores, as a new start of the app does.
  void Restart() {
    engine::Store::CloseAll();
    ASSERT_TRUE(engine::Store::OpenAll(dir));
  }
  // A file in the save directory (the stand-ins' settings).
  void Write(const std::string& file, const std::string& text) { std::ofstream(dir / file) << text; }
  static engine::GameObject* Spawn(const std::string& resource) {
    return engine::Content::Instantiate(engine::Content::Load(resource));
  }
  // The advert, analytics and web stand-ins, configured in the save directory.
  void StartServices() {
    engine::Services::Attach();
    engine::Services::Configure(dir, true);
  }

  std::vector<SeenEvent> Events(const std::string& type, const std::string& kind = "",
                                const std::string& action = "") const {
    std::vector<SeenEvent> out;
    for (auto& e : events)
      if (e.type == type && (kind.empty() || e.kind == kind) && (action.empty() || e.action == action)) out.push_back(e);
    return out;
  }
  bool Logged(const std::string& line) const {
    for (auto& l : log)
      if (l == line) return true;
    return false;
  }

  // What to record (set in a derived fixture's constructor).
  bool recordSounds = false;
  std::vector<std::string> recordTypes;
  bool captureLog = false;

  std::filesystem::path dir;
  std::vector<std::string> sounds;  // names of the sounds played, in order
  std::vector<SeenEvent> events;    // the events of recordTypes, in order
  std::vector<std::string> log;     // log lines, with captureLog

 private:
  void Record(std::string_view type, const engine::EventField* f, size_t n) {
    if (recordSounds && type == "sound")
      for (size_t i = 0; i < n; ++i)
        if (f[i].key == "name") sounds.emplace_back(f[i].s);
    bool wanted = false;
    for (auto& t : recordTypes) wanted |= t == type;
    if (!wanted) return;
    SeenEvent e;
    e.type = type;
    e.t = engine::Time::unscaledTime;
    e.game = engine::Time::time;
    for (size_t i = 0; i < n; ++i) {
      if (f[i].key == "kind") e.kind = f[i].s;
      if (f[i].key == "action") e.action = f[i].s;
      if (f[i].key == "name") e.name = f[i].s;
      if (f[i].key == "by") e.by = f[i].s;
      if (f[i].key == "ok") e.ok = f[i].b;
      if (f[i].key == "active") e.active = f[i].b;
    }
    events.push_back(e);
  }
  int _listener = 0;
};

using GameTest = GameTestBase<>;

// The real game scene loaded in-process with the intro skipped; the ragdoll stands ready.
template <class Base = ::testing::Test>
class GameSceneTest : public GameTestBase<Base> {
 protected:
  // Runs with the fresh save open, before the game scene loads (stored values for the scene).
  virtual void BeforeScene() {}

  void SetUp() override {
    GameTestBase<Base>::SetUp();
    if (::testing::Test::HasFatalFailure()) return;
    BeforeScene();
    engine::SceneManager::LoadScene(1);
    this->Frames(1);
    pcm = PlayerControlManager::Instance;
    ASSERT_NE(pcm, nullptr);
    ASSERT_NE(pcm->cinematic.get(), nullptr);
    pcm->cinematic->Skip();
    this->Frames(2);
    ASSERT_NE(pcm->playerMovement, nullptr);
  }

  engine::Rigidbody* Body(int part) const { return pcm->playerMovement->collisionControls[part]->Rgbr; }

  PlayerControlManager* pcm = nullptr;
};

// The game test with the advert, analytics and web stand-ins running, recording the advert,
// analytics and screen events and the log lines.
class GameAdsTest : public GameTest {
 protected:
  GameAdsTest() {
    recordTypes = {"ad", "analytics", "screen"};
    captureLog = true;
  }
  void SetUp() override {
    GameTest::SetUp();
    StartServices();
  }
  // The advert gate and its drivers from the shipped template, started with these settings.
  AllInOne* StartGate(const std::string& adsJson, const std::string& analyticsJson = R"({"checkSeconds": 0.2})") {
    Write("ads.json", adsJson);
    Write("analytics.json", analyticsJson);
    Spawn("Managers/Ads");
    Seconds(1.5);  // initialised, first loads done, analytics ready
    return AllInOne::Instance;
  }
  std::vector<SeenEvent> Ads(const std::string& kind, const std::string& action) const { return Events("ad", kind, action); }
  std::vector<std::string> Analytics() const {
    std::vector<std::string> out;
    for (auto& e : Events("analytics")) out.push_back(e.name);
    return out;
  }
  int Count(const std::string& kind, const std::string& action) const {
    return static_cast<int>(Ads(kind, action).size());
  }
};

// The game test that keeps the names of the sounds played.
class SoundRecordingTest : public GameTest {
 protected:
  SoundRecordingTest() { recordSounds = true; }
};
