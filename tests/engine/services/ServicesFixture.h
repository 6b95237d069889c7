/*
 * Gives a service test an engine and services restarted from scratch, a temporary save directory
 * and recorders for what the services report. SetUp installs an event listener and a log sink that
 * append to vectors in the fixture, and TearDown takes both away again. In between, a test writes
 * settings files, steps frames by hand and compares the vectors.
 */
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Events.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/services/AdService.h"
#include "engine/services/Analytics.h"
#include "engine/services/Services.h"
#include "engine/services/WebRequest.h"

// A fresh engine and services per test, a private save directory, and the automation events
// and warnings seen.
class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Services::Shutdown();
    engine::Engine::Get().Reset();
    engine::Services::Attach();
    // The process id and the test name keep test runs going on at the same time out of each
    // other's directories.
    dir = std::filesystem::temp_directory_path() / ("fb-services-" + std::to_string(::getpid()) + "-" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    engine::Services::Configure(dir, true);
    listener = engine::EventLog::AddListener(
        [this](std::string_view type, const engine::EventField* f, size_t n, std::string_view line) {
          if (type != "ad" && type != "analytics") return;
          std::string s(type);
          // Fields are joined in the order they were sent, so kind interstitial, action hidden and
          // ok true give "ad interstitial hidden ok".
          for (size_t i = 0; i < n; ++i) {
            if (f[i].key == "kind" || f[i].key == "action" || f[i].key == "name" || f[i].key == "code")
              s += " " + std::string(f[i].s);
            if (f[i].key == "ok") s += f[i].b ? " ok" : " no";
          }
          events.push_back(s);
          lines.emplace_back(line);
        });
    engine::Log::SetQuiet(true);
    engine::Log::SetSink([this](engine::LogLevel level, std::string_view l) {
      if (level != engine::LogLevel::Info) warnings.emplace_back(l);
    });
  }
  void TearDown() override {
    // The listener and the sink both capture this, so they have to go before the fixture does.
    engine::EventLog::RemoveListener(listener);
    engine::Log::SetSink(nullptr);
    engine::Log::SetQuiet(false);
    engine::Services::Shutdown();
    engine::Engine::Get().Reset();
    std::filesystem::remove_all(dir);
  }
  void Write(const std::string& file, const std::string& text) { std::ofstream(dir / file) << text; }
  void Frames(int n, double dt = 0.1) {
    for (int i = 0; i < n; ++i) {
      engine::Engine::Get().RunFrame(dt);
      engine::Input::EndFrame();
    }
  }
  // Runs frames until the real clock has advanced by seconds.
  void Seconds(double s, double dt = 0.1) { Frames(static_cast<int>(s / dt + 0.5), dt); }

  std::filesystem::path dir;
  int listener = 0;
  std::vector<std::string> events;
  std::vector<std::string> lines;
  std::vector<std::string> warnings;
};
