/*
 * Gives the animation tests a small object tree, a probe that records what clips do to it, and a
 * log that can be searched. Make builds the tree around a parsed controller and activates it last;
 * a test then moves time by Frames or by calling the animator, and reads the probe, State or
 * Count.
 */
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"

// Receives animation events and exposes a colour and a float for clips to drive.
struct AnimProbe : engine::Component, engine::IColorTarget, engine::IAnimatedFloats {
  std::vector<std::string> calls;
  int hits = 0;
  engine::Color color = engine::Color::white();
  float amount = 0;
  std::function<void()> onHit;

  void Hit() {
    ++hits;
    // The hit is counted before the callback runs, so a callback that stops or restarts the
    // animator still leaves its own call in the count.
    if (onHit) onHit();
  }
  void Count(int v) { calls.push_back("Count:" + std::to_string(v)); }
  void Take(float v) { calls.push_back("Take:" + std::to_string(v)); }
  void Say(const std::string& s) { calls.push_back("Say:" + s); }

  engine::Color GetAnimatedColor() const override { return color; }
  void SetAnimatedColor(engine::Color c) override { color = c; }
  // Hands out the address of the member itself, so the probe must outlive whoever keeps the
  // pointer; an unknown name gives null.
  float* AnimatedFloat(std::string_view n) override { return n == "amount" ? &amount : nullptr; }
  unsigned frameCalls() const override { return 0; }
};

// A fresh engine per test; "Root" with "Body" and "Body/ArmL" below it carries the animator.
class AnimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Engine::Get().Reset();
    engine::AnimatorController::ClearCache();
    engine::Log::SetQuiet(true);
    engine::Log::SetSink([this](engine::LogLevel l, std::string_view s) {
      if (l != engine::LogLevel::Info) warnings.emplace_back(s);
    });
  }
  void TearDown() override {
    engine::Engine::Get().Reset();
    // The sink captures this fixture and must go before the fixture does. It goes after the reset,
    // so warnings logged during the reset still reach a living vector.
    engine::Log::SetSink(nullptr);
    engine::Log::SetQuiet(false);
  }

  static std::shared_ptr<const engine::AnimatorController> Ctrl(const std::string& json) {
    return engine::AnimatorController::Parse(json, "test.controller.json");
  }

  // prepare runs on the built tree before the animator binds (sets the rest pose).
  engine::Animator* Make(const std::string& json, std::function<void()> prepare = nullptr) {
    return Make(Ctrl(json), std::move(prepare));
  }
  engine::Animator* Make(std::shared_ptr<const engine::AnimatorController> c, std::function<void()> prepare = nullptr) {
    // Another Make repoints root, body, arm and probe without destroying the earlier tree, so
    // tests that build several reset the engine in between.
    root = engine::GameObject::Create("Root");
    root->SetActive(false);  // as content builds: fields first, then activation
    body = engine::GameObject::Create("Body", &root->transform);
    arm = engine::GameObject::Create("ArmL", &body->transform);
    probe = root->AddComponent<AnimProbe>();
    auto* a = root->AddComponent<engine::Animator>();
    a->controller.asset = std::move(c);
    if (prepare) prepare();
    root->SetActive(true);
    return a;
  }
  void Frames(int n, double dt) {
    for (int i = 0; i < n; ++i) engine::Engine::Get().RunFrame(dt);
  }
  static std::string State(const engine::Animator* a, int layer = 0) {
    auto info = a->GetCurrentAnimatorStateInfo(layer);
    // The state info is asked name by name, so a state outside this list comes back as "?".
    for (const char* n : {"A", "B", "C", "Hit", "Idle", "Show"})
      if (info.IsName(n)) return n;
    return "?";
  }
  int Count(const std::string& needle) const {
    int n = 0;
    // Counts log lines, not occurrences: a line holding the text twice adds 1.
    for (auto& w : warnings) n += w.find(needle) != std::string::npos;
    return n;
  }

  engine::GameObject* root = nullptr;
  engine::GameObject* body = nullptr;
  engine::GameObject* arm = nullptr;
  AnimProbe* probe = nullptr;
  std::vector<std::string> warnings;
};
