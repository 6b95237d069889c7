#pragma once
// The real game scene (shipped content) loaded in-process with a fresh save and the intro
// skipped; tests drive it frame by frame and see every automation event through OnEvent.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/Events.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/store/Store.h"
#include "game/flow/BadLogic.h"
#include "game/flow/Cinematic.h"
#include "game/flow/PlayerControlManager.h"
#include "game/ragdoll/CollisionControl.h"
#include "game/ragdoll/PlayerMovement.h"

template <class Base = ::testing::Test>
class GameSceneTest : public Base {
 protected:
  virtual void OnEvent(std::string_view type, const engine::EventField* fields, size_t count) = 0;
  // Runs with the fresh save open, before the game scene loads (stored values for the scene).
  virtual void BeforeScene() {}

  void SetUp() override {
    using namespace engine;
    Engine::Get().Reset();
    Log::SetQuiet(true);
    _dir = std::filesystem::temp_directory_path() / ("gamecore_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(_dir);
    ASSERT_TRUE(Store::OpenAll(_dir));
    Content::SetRoot(FB_GAME_CONTENT_DIR);
    _listener = EventLog::AddListener([this](std::string_view type, const EventField* f, size_t n, std::string_view) {
      OnEvent(type, f, n);
    });
    BeforeScene();
    SceneManager::LoadScene(1);
    Frames(1);
    pcm = PlayerControlManager::Instance;
    ASSERT_NE(pcm, nullptr);
    ASSERT_NE(pcm->cinematic.get(), nullptr);
    pcm->cinematic->Skip();
    Frames(2);
    ASSERT_NE(pcm->playerMovement, nullptr);
  }
  void TearDown() override {
    using namespace engine;
    EventLog::RemoveListener(_listener);
    Engine::Get().Reset();
    Store::CloseAll();
    std::error_code ec;
    std::filesystem::remove_all(_dir, ec);
    BadLogic::UnPauseGame();
    BadLogic::playing = false;
    Log::SetQuiet(false);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine::Engine::Get().RunFrame(1.0 / 60);
  }

  engine::Rigidbody* Body(int part) const { return pcm->playerMovement->collisionControls[part]->Rgbr; }

  PlayerControlManager* pcm = nullptr;
  std::filesystem::path _dir;
  int _listener = 0;
};
