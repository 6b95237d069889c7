// Physics debug view: outlines of the physics shapes drawn over the picture through the main
// camera while the view is on, in the colour of their kind, and nothing while it is off.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/app/PhysicsDebugView.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsDebugDraw.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"

using namespace engine;

namespace {

struct Rgb {
  int r, g, b;
};
bool Near(Rgb a, Rgb b, int tol = 8) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}
Rgb ToRgb(const Color& c) {
  return {(int)(c.r * 255 + 0.5f), (int)(c.g * 255 + 0.5f), (int)(c.b * 255 + 0.5f)};
}

const Color kSky{0.53f, 0.78f, 0.92f, 1};

class DebugViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetQuiet(true);
    Engine::Get().Reset();
    Input::Reset();
    Physics::ResetSettings();
    Physics::gravity = {0, 0, 0};
    renderer = Renderer::CreateOffscreen(1920, 1080);
    ASSERT_TRUE(renderer);
    system = std::make_unique<RenderSystem>(renderer.get());
    system->present = false;
    ASSERT_GT(InstallPhysicsDebugView(system.get()), 0);
    GameObject* g = GameObject::Create("Main Camera");
    g->tag = "MainCamera";
    g->transform.SetPosition({0, 0, -10});
    camera = g->AddComponent<Camera>();
    camera->orthographicSize = 5;
    camera->backgroundColor = kSky;
  }
  void TearDown() override {
    PhysicsDebugDraw::enabled = false;
    Physics::ResetSettings();
    Input::Reset();
    system.reset();
    renderer.reset();
    Engine::Get().Reset();
  }

  static void Box(Vec2 pos, Vec2 size, bool trigger) {
    GameObject* go = GameObject::Create(trigger ? "Zone" : "Ground");
    go->transform.SetPosition(Vec3(pos));
    auto* c = go->AddComponent<BoxCollider>();
    c->size = Vec3(size.x, size.y, 1);
    c->isTrigger = trigger;
  }

  void Render() {
    Physics::SyncTransforms();  // builds the pending shapes
    system->OnRender();
    int w = 0, h = 0;
    ASSERT_TRUE(renderer->ReadPixels(px, w, h));
    ASSERT_EQ(w, 1920);
    ASSERT_EQ(h, 1080);
  }
  Rgb At(int x, int y) const {
    uint32_t c = px[(size_t)y * 1920 + (size_t)x];
    return {(int)((c >> 16) & 0xff), (int)((c >> 8) & 0xff), (int)(c & 0xff)};
  }
  // Target pixel (y down) of a world point.
  Vec2 PixelOf(Vec2 world) const {
    Vec3 s = camera->WorldToScreenPoint({world.x, world.y, 0});
    IRect c = renderer->canvasRect();
    return {c.x + s.x, c.y + (float)c.h - s.y};
  }
  // Whether some pixel within `reach` pixels of the point has the colour.
  bool ColourNear(Vec2 p, Rgb want, int reach = 1) const {
    for (int dy = -reach; dy <= reach; ++dy)
      for (int dx = -reach; dx <= reach; ++dx)
        if (Near(At((int)p.x + dx, (int)p.y + dy), want)) return true;
    return false;
  }
  // Points along the outline of a box (world), a few per side.
  static std::vector<Vec2> Outline(Vec2 center, Vec2 size) {
    std::vector<Vec2> out;
    Vec2 lo = center - size * 0.5f, hi = center + size * 0.5f;
    for (float t : {0.1f, 0.35f, 0.6f, 0.9f}) {
      out.push_back({lo.x + (hi.x - lo.x) * t, lo.y});
      out.push_back({lo.x + (hi.x - lo.x) * t, hi.y});
      out.push_back({lo.x, lo.y + (hi.y - lo.y) * t});
      out.push_back({hi.x, lo.y + (hi.y - lo.y) * t});
    }
    out.push_back(lo);
    out.push_back(hi);
    return out;
  }

  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<RenderSystem> system;
  Camera* camera = nullptr;
  std::vector<uint32_t> px;
};

TEST_F(DebugViewTest, OutlinesShapesInTheirKindsColourOnlyWhileEnabled) {
  const Vec2 groundAt{1, -1.5f}, groundSize{4, 2};
  const Vec2 zoneAt{-3, 2}, zoneSize{2, 1.5f};
  Box(groundAt, groundSize, false);
  Box(zoneAt, zoneSize, true);
  const Rgb sky = ToRgb(kSky);

  PhysicsDebugDraw::enabled = false;
  Render();
  for (Vec2 p : Outline(groundAt, groundSize)) EXPECT_TRUE(Near(At((int)PixelOf(p).x, (int)PixelOf(p).y), sky));
  for (Vec2 p : Outline(zoneAt, zoneSize)) EXPECT_TRUE(Near(At((int)PixelOf(p).x, (int)PixelOf(p).y), sky));

  // F3 turns the view on, as the player does it.
  Input::PushKey(Key::F3, true);
  Engine::Get().RunFrame(0.02);
  Input::EndFrame();
  Input::PushKey(Key::F3, false);
  ASSERT_TRUE(PhysicsDebugDraw::enabled);
  Render();
  // The static box in the static colour, the trigger in the trigger colour (not the static one).
  const Vec2 groundCentre = PixelOf(groundAt);
  const Rgb shape = At((int)PixelOf(groundAt - groundSize * 0.5f).x, (int)PixelOf(groundAt - groundSize * 0.5f).y);
  EXPECT_FALSE(Near(shape, sky));
  EXPECT_GT(shape.g, shape.r + 60) << "static shapes are green";
  EXPECT_GT(shape.g, shape.b + 60) << "static shapes are green";
  for (Vec2 p : Outline(groundAt, groundSize)) EXPECT_TRUE(ColourNear(PixelOf(p), shape)) << p.x << "," << p.y;
  for (Vec2 p : Outline(zoneAt, zoneSize)) {
    EXPECT_TRUE(ColourNear(PixelOf(p), {255, 209, 0})) << "trigger at " << p.x << "," << p.y;
    EXPECT_FALSE(ColourNear(PixelOf(p), shape)) << "trigger at " << p.x << "," << p.y;
  }
  // Interiors stay the picture: a grid of points well inside each box.
  for (auto [c, s] : {std::pair{groundAt, groundSize}, std::pair{zoneAt, zoneSize}})
    for (float fx : {0.1f, 0.5f, 0.9f})
      for (float fy : {0.1f, 0.5f, 0.9f}) {
        Vec2 w{c.x - s.x * 0.5f + s.x * fx, c.y - s.y * 0.5f + s.y * fy};
        Vec2 q = PixelOf(w);
        EXPECT_TRUE(Near(At((int)q.x, (int)q.y), sky)) << w.x << "," << w.y;
      }
  // Lines are thin: a few pixels, not a band.
  int thick = 0;
  for (int dy = -8; dy <= 8; ++dy)
    if (Near(At((int)groundCentre.x, (int)PixelOf({0, groundAt.y + groundSize.y * 0.5f}).y + dy), shape)) ++thick;
  EXPECT_GE(thick, 1);
  EXPECT_LE(thick, 3);
}

TEST_F(DebugViewTest, JointsShowTheirAnchorsWithoutTheHingeGaugeOverMovingBodiesInBlue) {
  // A bar hinged to the world at its left end.
  GameObject* bar = GameObject::Create("Bar");
  bar->transform.SetPosition({3, 3, 0});
  bar->AddComponent<BoxCollider>()->size = {1, 0.4f, 1};
  bar->AddComponent<Rigidbody>();
  bar->AddComponent<HingeJoint>()->anchor = {-0.5f, 0, 0};
  Engine::Get().RunFrame(0.02);  // joints are made at the step
  PhysicsDebugDraw::enabled = true;
  Render();

  const Rgb orange{255, 128, 0};
  EXPECT_TRUE(ColourNear(PixelOf({2.5f, 3}), orange, 7)) << "the anchor";
  const Rgb body = At((int)PixelOf({3, 3.2f}).x, (int)PixelOf({3, 3.2f}).y);
  EXPECT_GT(body.b, body.r + 100) << "moving bodies are blue";
  EXPECT_GT(body.b, body.g + 100) << "moving bodies are blue";
  // The gauge's half-unit circle round the anchor is left out.
  for (float deg : {90.f, 135.f, 180.f, 225.f, 270.f}) {
    float t = deg * 3.14159265f / 180.f;
    Vec2 q = PixelOf({2.5f + 0.5f * std::cos(t), 3 + 0.5f * std::sin(t)});
    EXPECT_FALSE(ColourNear(q, orange, 2)) << deg;
    EXPECT_TRUE(Near(At((int)q.x, (int)q.y), ToRgb(kSky))) << deg;
  }
}

}  // namespace
