/*
 * Gives each test its own temporary store directory and resets the engine, the coin state and the
 * game flags around it. In between, a test steps the engine with Frames and uses Restart to check
 * what persists.
 */
#pragma once
// A fresh store, the shipped content and an empty scene per test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/store/Store.h"
#include "game/flow/BadLogic.h"
#include "game/scoring/CoinManager.h"

class ScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Engine::Get().Reset();
    engine::Log::SetQuiet(true);
    static int n = 0;
    // The process id keeps parallel runs apart, the counter the tests within one process.
    _dir = std::filesystem::temp_directory_path() /
           ("screens_test_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
    std::filesystem::create_directories(_dir);
    ASSERT_TRUE(engine::Store::OpenAll(_dir));
    engine::Content::SetRoot(FB_GAME_CONTENT_DIR);
    CoinManager::ResetForTests();
  }
  void TearDown() override {
    engine::Engine::Get().Reset();
    CoinManager::ResetForTests();
    engine::Store::CloseAll();
    // With an error code, a failed delete does not throw out of the teardown.
    std::error_code ec;
    std::filesystem::remove_all(_dir, ec);
    // These flags are static, so a value left set would reach the next test.
    BadLogic::UnPauseGame();
    BadLogic::playing = false;
    BadLogic::bLose = false;
    BadLogic::bLoading = false;
    engine::Log::SetQuiet(false);
  }
  // Closes and reopens the store, as a restart of the app does.
  void Restart() {
    // Only the store is reopened, on the same directory; engine and coin state stay as they are.
    engine::Store::CloseAll();
    ASSERT_TRUE(engine::Store::OpenAll(_dir));
  }
  void Frames(int n, double dt = 1.0 / 60) {
    for (int i = 0; i < n; ++i) engine::Engine::Get().RunFrame(dt);
  }
  std::filesystem::path _dir;
};
