#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"

// A fresh engine per test, stepped with a fixed real frame.
class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::Engine::Get().Reset(); }
  void TearDown() override { engine::Engine::Get().Reset(); }
  std::vector<std::string> log;  // outlives the scene: TearDown clears the scene first
  void Frames(int n, double dt = 1.0 / 60) {
    for (int i = 0; i < n; ++i) engine::Engine::Get().RunFrame(dt);
  }
};

// Records lifecycle calls into a shared log.
struct Recorder : engine::Component {
  std::vector<std::string>* log = nullptr;
  std::string id;
  void Note(const char* what) {
    if (log) log->push_back(id + "." + what);
  }
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
};
