/*
 * Rebuilds the process-wide engine state around each test. SetUp resets the engine and input,
 * points content at the shipped directory, opens the store in a unique temporary directory and
 * starts headless audio; TearDown undoes this and deletes the directory. In between, a test spawns
 * templates and steps time by hand, while an event listener fills the list of sound names that it
 * can assert on.
 */
#pragma once
// A fresh engine, store and silent audio per test, with the real content, and the "sound"
// events collected.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/Events.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/store/Store.h"
#include "game/flow/BadLogic.h"

class PresentationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    engine::Engine::Get().Reset();
    engine::Input::Reset();
    engine::Log::SetQuiet(true);
    engine::Content::SetRoot(FB_CONTENT_DIR);
    std::string tmpl = (fs::temp_directory_path() / "fb-gamepres-XXXXXX").string();
    // mkdtemp replaces the X characters inside tmpl itself, so _dir is copied after the call.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    _dir = tmpl;
    ASSERT_TRUE(engine::Store::OpenAll(_dir.string()));
    engine::AudioSettings s;
    s.headless = true;
    s.soundDir = std::string(FB_CONTENT_DIR) + "/sounds";
    engine::Audio::Init(s);
    BadLogic::UnPauseGame();
    _listener = engine::EventLog::AddListener(
        [this](std::string_view type, const engine::EventField* f, size_t n, std::string_view) {
          if (type != "sound") return;
          for (size_t i = 0; i < n; ++i)
            if (f[i].key == "name") sounds.emplace_back(f[i].s);
        });
  }
  void TearDown() override {
    // The listener captured this, so it has to go before the fixture does.
    engine::EventLog::RemoveListener(_listener);
    engine::Engine::Get().Reset();
    engine::Audio::StopAll();
    engine::Store::CloseAll();
    // With an error_code, a failed delete does not throw out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(_dir, ec);
    BadLogic::UnPauseGame();
    engine::Log::SetQuiet(false);
  }
  static void Frame(double dt = 1.0 / 64) {
    engine::Engine::Get().RunFrame(dt);
    engine::Input::EndFrame();
  }
  static void Frames(int n, double dt = 1.0 / 64) {
    for (int i = 0; i < n; ++i) Frame(dt);
  }
  static engine::GameObject* Spawn(const std::string& resource) {
    return engine::Content::Instantiate(engine::Content::Load(resource));
  }

  std::vector<std::string> sounds;
  std::filesystem::path _dir;
  int _listener = 0;
};
