/*
 * Gives a test a world whose clock moves when the test runs frames, and collects what happens in
 * it. SetUp clears the static services, engine state and game flags before hooking up the event
 * and log listeners, and TearDown takes all of it down again. In between, a test writes its
 * settings, starts the gate, advances time and asks the recorded events and lines what took place.
 * StartGate writes the settings files before it creates the gate.
 */
#pragma once
// A fresh engine, store and services per test in a private save directory, the shipped content,
// and a record of the advert, analytics and screen events and of the log lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/Events.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/services/Services.h"
#include "engine/services/WebRequest.h"
#include "engine/store/Store.h"
#include "game/ads/AllInOne.h"
#include "game/flow/BadLogic.h"
#include "game/flow/LevelData.h"

struct SeenEvent {
  std::string type, kind, action, name;
  bool ok = false, active = false;
  double t = 0;     // real clock
  double game = 0;  // game clock
};

class GameAdsTest : public ::testing::Test {
 protected:
  // Services and engine are static and outlive a test, so they are cleared before anything is
  // opened. The process id and test name in the path keep test processes running side by side
  // apart, and a leftover folder is deleted first.
  void SetUp() override {
    engine::Services::Shutdown();
    engine::Engine::Get().Reset();
    engine::Services::Attach();
    dir = std::filesystem::temp_directory_path() / ("fb-gameads-" + std::to_string(::getpid()) + "-" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    engine::Services::Configure(dir, true);
    ASSERT_TRUE(engine::Store::OpenAll(dir));
    engine::Content::SetRoot(FB_GAME_CONTENT_DIR);
    BadLogic::UnPauseGame();
    BadLogic::bLose = BadLogic::bLoading = BadLogic::playing = false;
    listener = engine::EventLog::AddListener(
        [this](std::string_view type, const engine::EventField* f, size_t n, std::string_view) {
          if (type != "ad" && type != "analytics" && type != "screen") return;
          // Fields that an event lacks keep their defaults. Both clocks are noted because a paused
          // game stops the game clock while the real one runs on.
          SeenEvent e;
          e.type = type;
          e.t = engine::Time::unscaledTime;
          e.game = engine::Time::time;
          for (size_t i = 0; i < n; ++i) {
            if (f[i].key == "kind") e.kind = f[i].s;
            if (f[i].key == "action") e.action = f[i].s;
            if (f[i].key == "name") e.name = f[i].s;
            if (f[i].key == "ok") e.ok = f[i].b;
            if (f[i].key == "active") e.active = f[i].b;
          }
          events.push_back(e);
        });
    engine::Log::SetQuiet(true);
    engine::Log::SetSink([this](engine::LogLevel, std::string_view l) { log.emplace_back(l); });
  }
  // Both callbacks hold a pointer to this fixture, so they are removed while it still exists. The
  // folder is deleted last, after the store inside it has been closed.
  void TearDown() override {
    engine::EventLog::RemoveListener(listener);
    engine::Log::SetSink(nullptr);
    engine::Log::SetQuiet(false);
    engine::Services::Shutdown();
    engine::Engine::Get().Reset();
    engine::Store::CloseAll();
    BadLogic::UnPauseGame();
    BadLogic::bLose = BadLogic::bLoading = BadLogic::playing = false;
    std::filesystem::remove_all(dir);
  }
  void Write(const std::string& file, const std::string& text) { std::ofstream(dir / file) << text; }
  void Frames(int n, double dt = 0.1) {
    for (int i = 0; i < n; ++i) {
      engine::Engine::Get().RunFrame(dt);
      engine::Input::EndFrame();
    }
  }
  // Adding 0.5 rounds to the nearest number of frames: 0.3 / 0.1 comes out slightly below 3 in
  // floating point and would otherwise be cut to 2.
  void Seconds(double s, double dt = 0.1) { Frames(static_cast<int>(s / dt + 0.5), dt); }

  // The advert gate and its drivers from the shipped template, started with these settings.
  AllInOne* StartGate(const std::string& adsJson, const std::string& analyticsJson = R"({"checkSeconds": 0.2})") {
    Write("ads.json", adsJson);
    Write("analytics.json", analyticsJson);
    engine::Content::Instantiate(engine::Content::Load("Managers/Ads"));
    Seconds(1.5);  // initialised, first loads done, analytics ready
    return AllInOne::Instance;
  }

  std::vector<SeenEvent> Ads(const std::string& kind, const std::string& action) const {
    std::vector<SeenEvent> out;
    for (auto& e : events)
      if (e.type == "ad" && e.kind == kind && e.action == action) out.push_back(e);
    return out;
  }
  std::vector<std::string> Analytics() const {
    std::vector<std::string> out;
    for (auto& e : events)
      if (e.type == "analytics") out.push_back(e.name);
    return out;
  }
  int Count(const std::string& kind, const std::string& action) const {
    return static_cast<int>(Ads(kind, action).size());
  }
  // Matches whole lines, not parts of them.
  bool Logged(const std::string& line) const {
    for (auto& l : log)
      if (l == line) return true;
    return false;
  }

  std::filesystem::path dir;
  int listener = 0;
  std::vector<SeenEvent> events;
  std::vector<std::string> log;
};
