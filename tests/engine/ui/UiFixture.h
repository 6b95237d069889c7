#pragma once
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"
#include "engine/ui/UI.h"

// A fresh engine and input per test; frames of a fixed real length, input cleared after each
// frame as the app does.
class UITest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Engine::Get().Reset();
    engine::Input::Reset();
    engine::Content::SetRoot(FB_CONTENT_DIR);
    engine::UI::Install();
    engine::Joystick::Drive(false, 0);
  }
  void TearDown() override {
    engine::Engine::Get().Reset();
    engine::Input::Reset();
    engine::Joystick::Drive(false, 0);
  }
  static void Frame(double dt = 1.0 / 60) {
    engine::Engine::Get().RunFrame(dt);
    engine::Input::EndFrame();
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  static void Push(engine::PointerEvent::Type t, engine::Vec2 p, int id = 0) {
    engine::Input::PushPointer({t, p, id});
  }
  // Press this frame, release the next (what a scripted tap does).
  static void Tap(engine::Vec2 p, int id = 0) {
    Push(engine::PointerEvent::Type::Down, p, id);
    Frame();
    Push(engine::PointerEvent::Type::Up, p, id);
    Frame();
  }

  static engine::GameObject* MakeCanvas(const std::string& name = "Canvas", int order = 0) {
    auto* go = engine::GameObject::Create(name);
    go->AddComponent<engine::Canvas>()->sortingOrder = order;
    return go;
  }
  static engine::UIRect* Place(engine::GameObject* go, engine::Vec2 amin, engine::Vec2 amax, engine::Vec2 pivot,
                               engine::Vec2 pos, engine::Vec2 size) {
    auto* r = go->GetComponent<engine::UIRect>();
    if (!r) r = go->AddComponent<engine::UIRect>();
    r->anchorMin = amin;
    r->anchorMax = amax;
    r->pivot = pivot;
    r->anchoredPosition = pos;
    r->sizeDelta = size;
    return r;
  }
  // An object at a top-left canvas rectangle under parent (whose rect starts at the canvas
  // origin when parent is a canvas).
  static engine::GameObject* Box(engine::GameObject* parent, const std::string& name, float x, float y, float w,
                                 float h) {
    auto* go = engine::GameObject::Create(name, &parent->transform);
    Place(go, {0, 0}, {0, 0}, {0, 0}, {x, y}, {w, h});
    return go;
  }
  // A button with an image at a rectangle; counts its clicks into *counter.
  static engine::Button* MakeButton(engine::GameObject* parent, const std::string& name, float x, float y, float w,
                                    float h, int* counter) {
    auto* go = Box(parent, name, x, y, w, h);
    go->AddComponent<engine::Image>();
    auto* b = go->AddComponent<engine::Button>();
    if (counter) b->onClick.AddListener([counter] { ++*counter; });
    return b;
  }
  static engine::Vec2 Centre(const engine::Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }
};

inline void ExpectRect(const engine::Rect& r, float x, float y, float w, float h, const char* what = "") {
  EXPECT_NEAR(r.x, x, 1e-3) << what;
  EXPECT_NEAR(r.y, y, 1e-3) << what;
  EXPECT_NEAR(r.width, w, 1e-3) << what;
  EXPECT_NEAR(r.height, h, 1e-3) << what;
}
