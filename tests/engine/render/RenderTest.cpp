// Renderer: projections, draw order and culling, particles and their stop notification, trails,
// the sprite effects, and headless pictures checked at projected positions.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Lines.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"

using namespace engine;

namespace {

// A flat square of one colour, 1 x 1 world unit, centred pivot.
std::string SquareSvg(const char* fill) {
  return std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" viewBox=\"0 0 100 100\">"
                     "<rect x=\"0\" y=\"0\" width=\"100\" height=\"100\" fill=\"") +
         fill + "\"/></svg>";
}

struct Rgb {
  int r, g, b;
};
Rgb At(const std::vector<uint32_t>& px, int w, int x, int y) {
  uint32_t c = px[(size_t)y * w + x];
  return {(int)((c >> 16) & 0xff), (int)((c >> 8) & 0xff), (int)(c & 0xff)};
}
bool Near(Rgb a, Rgb b, int tol = 6) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetQuiet(true);
    Engine::Get().Reset();
  }
  void TearDown() override { Engine::Get().Reset(); }

  std::unique_ptr<Renderer> Offscreen(int w, int h) {
    auto r = Renderer::CreateOffscreen(w, h);
    r->sprites().AddSvg("test/red", SquareSvg("#ff0000"), "red.svg");
    r->sprites().AddSvg("test/blue", SquareSvg("#0000ff"), "blue.svg");
    r->sprites().AddSvg("test/green", SquareSvg("#00ff00"), "green.svg");
    return r;
  }
  Camera* MakeCamera(Vec3 pos, float size, Rect rect, Color bg, float depth = 0) {
    GameObject* g = GameObject::Create("Cam");
    g->transform.SetPosition(pos);
    auto* c = g->AddComponent<Camera>();
    c->orthographicSize = size;
    c->rect = rect;
    c->backgroundColor = bg;
    c->depth = depth;
    return c;
  }
  SpriteRenderer* MakeSprite(const char* sprite, Vec3 pos, const char* layer = "Default", int order = 0,
                             float rot = 0, float scale = 1) {
    GameObject* g = GameObject::Create(sprite);
    g->transform.SetPosition(pos);
    g->transform.SetLocalEulerAngles({0, 0, rot});
    g->transform.SetLocalScale({scale, scale, 1});
    auto* s = g->AddComponent<SpriteRenderer>();
    s->sprite = sprite;
    s->sortingLayerName = layer;
    s->sortingOrder = order;
    return s;
  }
  void Frame(Renderer& r, std::vector<uint32_t>& px, int& w, int& h) {
    r.BeginFrame();
    r.RenderCameras();
    r.EndFrame();
    ASSERT_TRUE(r.ReadPixels(px, w, h));
  }
  // Window pixel (y down) of a world point seen by a camera, on renderer r.
  static Vec2 PixelOf(const Renderer& r, const Camera& cam, Vec3 world) {
    Vec3 s = cam.WorldToScreenPoint(world);
    IRect c = r.canvasRect();
    return {c.x + s.x, c.y + (float)c.h - s.y};
  }
};

// ------------------------------------------------------------------ projection

TEST(CameraProjectionTest, RoundTripsAcrossCamerasAndViewports) {
  struct Case {
    Vec3 pos;
    float size;
    Rect rect;
    float sw, sh;
  };
  const Case cases[] = {
      {{0, 0, -10}, 5, {0, 0, 1, 1}, 1920, 1080},
      {{12.5f, -3, -10}, 8, {0, 0, 1, 1}, 1280, 720},
      {{-4, 7, -10}, 2.5f, {0.6f, 0.55f, 0.35f, 0.4f}, 1920, 1080},  // a preview stage in a corner
      {{3, 3, 0}, 11, {0.1f, 0, 0.5f, 1}, 2560, 1440},
  };
  for (const Case& c : cases) {
    CameraProjection p;
    p.position = c.pos;
    p.orthographicSize = c.size;
    p.rect = c.rect;
    p.screenWidth = c.sw;
    p.screenHeight = c.sh;
    // The camera's position sits in the middle of its viewport; the top edge is size above it.
    Vec3 mid = p.WorldToViewportPoint({c.pos.x, c.pos.y, 0});
    EXPECT_NEAR(mid.x, 0.5f, 1e-5f);
    EXPECT_NEAR(mid.y, 0.5f, 1e-5f);
    EXPECT_NEAR(p.WorldToViewportPoint({c.pos.x, c.pos.y + c.size, 0}).y, 1.f, 1e-5f);
    float aspect = (c.rect.width * c.sw) / (c.rect.height * c.sh);
    EXPECT_NEAR(p.WorldToViewportPoint({c.pos.x + c.size * aspect, c.pos.y, 0}).x, 1.f, 1e-5f);
    // Screen: the viewport's bottom-left corner is at rect.x/y of the screen.
    Vec3 corner = p.ViewportToScreenPoint({0, 0, 0});
    EXPECT_NEAR(corner.x, c.rect.x * c.sw, 1e-3f);
    EXPECT_NEAR(corner.y, c.rect.y * c.sh, 1e-3f);
    for (Vec3 w : {Vec3{1.25f, -2.5f, 3}, Vec3{-40, 17, 0}, Vec3{c.pos.x, c.pos.y, 5}}) {
      Vec3 back = p.ViewportToWorldPoint(p.WorldToViewportPoint(w));
      EXPECT_NEAR(back.x, w.x, 1e-3f);
      EXPECT_NEAR(back.y, w.y, 1e-3f);
      EXPECT_NEAR(back.z, w.z, 1e-4f);
      Vec3 back2 = p.ScreenToWorldPoint(p.WorldToScreenPoint(w));
      EXPECT_NEAR(back2.x, w.x, 1e-3f);
      EXPECT_NEAR(back2.y, w.y, 1e-3f);
    }
  }
}

// ------------------------------------------------------------------ order and culling

// Records the order of Render calls.
class Probe : public RenderComponent {
 public:
  std::vector<std::string>* log = nullptr;
  Vec2 at;
  bool WorldBounds(Vec2& mn, Vec2& mx) override {
    mn = at - Vec2{0.1f, 0.1f};
    mx = at + Vec2{0.1f, 0.1f};
    return true;
  }
  void Render(RenderContext&) override { log->push_back(name()); }
  unsigned frameCalls() const override { return 0; }
};

TEST_F(RenderTest, DrawsByLayerThenOrderThenDepthThenCreationAndCullsOffscreen) {
  auto r = Offscreen(320, 180);
  MakeCamera({0, 0, -10}, 5, {0, 0, 1, 1}, Color::black());
  std::vector<std::string> log;
  struct P {
    const char* name;
    const char* layer;
    int order;
    float z;
    Vec2 at;
  };
  // Created in this order on purpose: the drawing order must not follow it.
  const P probes[] = {
      {"ui", "UI", -5, 0, {0, 0}},         {"fg", "Foreground", 0, 0, {1, 1}},
      {"player2", "Player", 2, 0, {0, 0}}, {"player1a", "Player", 1, 0, {0, 0}},
      {"player1b", "Player", 1, 0, {2, 0}}, {"enemy", "Enemy", -100, 0, {0, 0}},
      {"vehicle", "Vehicle", 0, 0, {0, 0}}, {"default", "Default", 50, 0, {0, 0}},
      {"bg", "Background", 1000, 0, {0, 0}}, {"near", "Default", 60, -1, {0, 0}},
      {"far", "Default", 60, 4, {0, 0}},     {"typo", "Playr", 55, 0, {0, 0}},
      {"offscreen", "Default", 0, 0, {40, 0}},
  };
  for (const P& p : probes) {
    GameObject* g = GameObject::Create(p.name);
    g->transform.SetPosition({p.at.x, p.at.y, p.z});
    auto* pr = g->AddComponent<Probe>();
    pr->log = &log;
    pr->at = p.at;
    pr->sortingLayerName = p.layer;
    pr->sortingOrder = p.order;
  }
  r->BeginFrame();
  r->RenderCameras();
  const std::vector<std::string> expected = {"bg",      "default",  "typo",     "far",     "near",
                                             "player1a", "player1b", "player2", "enemy", "vehicle",
                                             "fg",      "ui"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(r->stats().culled, 1);
  EXPECT_EQ(r->stats().drawn, (int)expected.size());
}

// ------------------------------------------------------------------ particles

class StopListener : public Component {
 public:
  int stops = 0;
  int particlesAtStop = -1;
  ParticleSystem* ps = nullptr;
  void OnParticleSystemStopped() override {
    ++stops;
    particlesAtStop = ps->particleCount();
  }
  unsigned frameCalls() const override { return 0; }
};

TEST_F(RenderTest, ParticlesLiveTheirLifetimeAndNotifyOnceWhenTheLastDies) {
  GameObject* g = GameObject::Create("Fx");
  auto* ps = g->AddComponent<ParticleSystem>();
  ps->playOnAwake = false;
  ps->looping = false;
  ps->duration = 0.5f;
  ps->rateOverTime = 0;
  ps->bursts = {{0.f, 12}, {0.25f, 5}};
  ps->startLifetime = 1.0f;
  ps->maxParticles = 15;
  auto* listener = g->AddComponent<StopListener>();
  listener->ps = ps;
  ps->Play();
  const float dt = 0.05f;
  float t = 0;
  int maxSeen = 0;
  bool emittingAtHalf = true;
  while (t < 3 && listener->stops == 0) {
    ps->Simulate(dt);
    t += dt;
    maxSeen = std::max(maxSeen, ps->particleCount());
    if (std::fabs(t - 0.6f) < 1e-3f) emittingAtHalf = ps->isEmitting();
    if (t < 0.99f) {
      EXPECT_GE(ps->particleCount(), 12) << "the first burst lives a full second, t=" << t;
    }
  }
  EXPECT_EQ(maxSeen, 15) << "the pool caps the second burst";
  EXPECT_FALSE(emittingAtHalf) << "a non-looping system stops emitting at the end of its duration";
  EXPECT_EQ(listener->stops, 1);
  EXPECT_EQ(listener->particlesAtStop, 0);
  EXPECT_NEAR(t, 1.25f + dt, 0.051f) << "the last particle (born at 0.25 s) dies at 1.25 s";
  EXPECT_FALSE(ps->isPlaying());
  for (int i = 0; i < 20; ++i) ps->Simulate(dt);
  EXPECT_EQ(listener->stops, 1) << "no second notification";
}

TEST_F(RenderTest, StopOnALoopingSystemWaitsForTheLivingParticles) {
  GameObject* g = GameObject::Create("Fx");
  auto* ps = g->AddComponent<ParticleSystem>();
  ps->playOnAwake = true;
  ps->looping = true;
  ps->rateOverTime = 100;
  ps->startLifetime = 0.4f;
  auto* listener = g->AddComponent<StopListener>();
  listener->ps = ps;
  ASSERT_TRUE(ps->isPlaying());
  for (int i = 0; i < 40; ++i) ps->Simulate(0.05f);  // 2 s: looping keeps emitting
  EXPECT_GT(ps->particleCount(), 20);
  EXPECT_EQ(listener->stops, 0);
  ps->Stop();
  ps->Simulate(0.05f);
  EXPECT_GT(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isPlaying()) << "still playing out its particles";
  EXPECT_EQ(listener->stops, 0);
  for (int i = 0; i < 10; ++i) ps->Simulate(0.05f);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_EQ(listener->stops, 1);
  // Clear after a fresh Play: the notification comes without waiting for lifetimes.
  ps->Play();
  ps->Simulate(0.05f);
  ASSERT_GT(ps->particleCount(), 0);
  ps->Stop();
  ps->Clear();
  ps->Simulate(0.f);
  EXPECT_EQ(listener->stops, 2);
}

// A particle falls with gravity in game time; with a floor it stops on it and stays there, and a
// floor above where it starts does not catch it.
TEST_F(RenderTest, ParticlesFallWithGravityInGameTimeAndLandOnAFloor) {
  struct Case {
    bool floor;
    float floorY, expectY;
  } cases[] = {{false, 0, 10 - 0.5f * 9.81f}, {true, 8, 8}, {true, 12, 10 - 0.5f * 9.81f}};
  for (const Case& c : cases) {
    GameObject* g = GameObject::Create("Fx");
    g->transform.SetPosition({0, 10, 0});
    auto* ps = g->AddComponent<ParticleSystem>();
    ps->playOnAwake = false;
    ps->rateOverTime = 0;
    ps->bursts = {{0.f, 1}};
    ps->startSpeed = 0;
    ps->radius = 0;
    ps->gravityModifier = 1;
    ps->startLifetime = 5;
    ps->simulationSpace = ParticleSpace::World;
    ps->useFloor = c.floor;
    ps->floorY = c.floorY;
    ps->Play();
    ps->Simulate(0.01f);
    for (int i = 0; i < 99; ++i) ps->Simulate(0.01f);  // 1 s
    Vec2 mn, mx;
    ASSERT_TRUE(ps->WorldBounds(mn, mx));
    EXPECT_NEAR((mn.y + mx.y) * 0.5f, c.expectY, 0.15f) << c.floor << " " << c.floorY;
    Object::DestroyImmediate(g);
  }
}

// ------------------------------------------------------------------ trails

TEST_F(RenderTest, TrailPointsExpireAfterTheirTimeAndClearEmptiesIt) {
  GameObject* g = GameObject::Create("Runner");
  auto* tr = g->AddComponent<TrailRenderer>();
  tr->time = 0.5f;
  tr->minVertexDistance = 0.1f;
  for (int i = 0; i < 30; ++i) {  // 0.3 s of movement, one point per frame
    Time::time += 0.01;
    g->transform.SetPosition({i * 0.2f, 0, 0});
    tr->LateUpdate();
  }
  EXPECT_EQ(tr->positionCount(), 30);
  g->transform.SetPosition({5.85f, 0, 0});  // closer than minVertexDistance: no new point
  tr->LateUpdate();
  EXPECT_EQ(tr->positionCount(), 30);
  Time::time += 0.35;  // now 0.65 s: the points made before 0.15 s are older than 0.5 s
  tr->emitting = false;
  tr->LateUpdate();
  EXPECT_NEAR(tr->positionCount(), 16, 1);
  tr->Clear();
  EXPECT_EQ(tr->positionCount(), 0);
}

// ------------------------------------------------------------------ pictures

TEST_F(RenderTest, HeadlessPictureShowsSpritesAtTheirProjectedPositionsInEveryCamera) {
  auto r = Offscreen(640, 360);
  const Color sky = Color::FromHex(0x88ccff), stage = Color::FromHex(0x223344);
  Camera* main = MakeCamera({0, 0, -10}, 5, {0, 0, 1, 1}, sky, 0);
  Camera* preview = MakeCamera({100, 100, -10}, 2, {0.7f, 0.7f, 0.25f, 0.25f}, stage, 1);
  MakeSprite("test/red", {3, 2, 0});
  MakeSprite("test/blue", {-4, -1, 0}, "Default", 0, 45, 1.5f);
  MakeSprite("test/green", {100, 100, 0}, "Default", 0, 0, 0.8f);  // only the preview sees it
  // Drawn on top of the red one by its layer.
  MakeSprite("test/blue", {3.3f, 2, 0}, "Foreground", 0, 0, 0.4f);
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  Frame(*r, px, w, h);
  ASSERT_EQ(w, 640);
  auto check = [&](const Camera& cam, Vec3 world, Rgb want, const char* what) {
    Vec2 p = PixelOf(*r, cam, world);
    Rgb got = At(px, w, (int)p.x, (int)p.y);
    EXPECT_TRUE(Near(got, want)) << what << " at " << p.x << "," << p.y << ": got " << got.r << " " << got.g
                                 << " " << got.b;
  };
  const Rgb red{255, 0, 0}, blue{0, 0, 255}, green{0, 255, 0};
  const Rgb skyRgb{0x88, 0xcc, 0xff}, stageRgb{0x22, 0x33, 0x44};
  check(*main, {2.7f, 2, 0}, red, "red sprite");
  check(*main, {3.3f, 2, 0}, blue, "foreground sprite over it");
  check(*main, {3, 2.6f, 0}, skyRgb, "just above the red sprite");
  // The rotated blue square (diagonal 1.5 * 1.41 = 2.1) reaches 1 unit straight up but not 0.8
  // along the diagonal to a corner of its unrotated box.
  check(*main, {-4, -0.1f, 0}, blue, "rotated sprite, towards its corner");
  check(*main, {-4 + 0.65f, -1 + 0.65f, 0}, skyRgb, "rotated sprite, beside its edge");
  check(*preview, {100, 100, 0}, green, "preview camera sprite");
  check(*preview, {101.5f, 100, 0}, stageRgb, "preview background");
  check(*main, {8, 4, 0}, skyRgb, "main camera outside the preview");
  // The screenshot file holds the same picture.
  std::string file = (std::filesystem::temp_directory_path() / "fb_render_test.png").string();
  ASSERT_TRUE(r->SaveScreenshot(file));
  SDL_Surface* s = IMG_Load(file.c_str());
  ASSERT_NE(s, nullptr);
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  ASSERT_NE(argb, nullptr);
  ASSERT_EQ(argb->w, 640);
  std::vector<uint32_t> png((uint32_t*)argb->pixels, (uint32_t*)argb->pixels + (size_t)argb->w * argb->h);
  SDL_FreeSurface(argb);
  std::filesystem::remove(file);
  Vec2 p = PixelOf(*r, *main, {2.7f, 2, 0});
  EXPECT_TRUE(Near(At(png, 640, (int)p.x, (int)p.y), red));
  EXPECT_EQ(png.size(), px.size());
}

TEST_F(RenderTest, ACameraSkipsItsClearOnlyUnderAnOpaqueBackdropCoveringTheView) {
  auto r = Offscreen(320, 180);
  Camera* cam = MakeCamera({0, 0, -10}, 2, {0, 0, 1, 1}, Color::FromHex(0x88ccff));
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  // A backdrop larger than the view: nothing of the clear colour shows.
  SpriteRenderer* back = MakeSprite("test/blue", {0, 0, 0}, "Background", 0, 0, 10);
  Frame(*r, px, w, h);
  EXPECT_TRUE(Near(At(px, w, 2, 2), {0, 0, 255}));
  // A long band turned by 45 degrees: its unturned extents would span the view (7.1 x 4 units),
  // but the view's corners stay open and show the clear.
  back->transform().SetLocalEulerAngles({0, 0, 45});
  back->transform().SetLocalScale({20, 6, 1});
  Frame(*r, px, w, h);
  Vec2 corner = PixelOf(*r, *cam, {-3.5f, 1.95f, 0});
  EXPECT_TRUE(Near(At(px, w, (int)corner.x, (int)corner.y), {0x88, 0xcc, 0xff}));
  // See-through, or gone: the clear is back.
  back->transform().SetLocalEulerAngles({0, 0, 0});
  back->transform().SetLocalScale({10, 10, 1});
  back->color = {1, 1, 1, 0.5f};
  Frame(*r, px, w, h);
  Rgb half = At(px, w, 2, 2);
  EXPECT_TRUE(Near(half, {0x44, 0x66, 0xff}, 8)) << half.r << " " << half.g << " " << half.b;
  back->SetEnabled(false);
  Frame(*r, px, w, h);
  EXPECT_TRUE(Near(At(px, w, 2, 2), {0x88, 0xcc, 0xff}));
}

// What an opaque backdrop over the whole view hides is neither cleared nor drawn. Art whose edge
// rows are partly see-through (a sky stretched over a height that is not a whole number of texels)
// still covers with the rest; art with a hole never does.
TEST_F(RenderTest, AnOpaqueBackdropOverTheViewHidesWhatSortsBeforeIt) {
  auto r = Offscreen(320, 180);
  const std::string head = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" viewBox=\"0 0 100 100\">";
  r->sprites().AddSvg("test/soft_edge", head + "<rect width=\"100\" height=\"98.8\" fill=\"#0000ff\"/></svg>", "soft.svg");
  r->sprites().AddSvg("test/ring", head + "<path d=\"M0 0H100V100H0Z M40 40V60H60V40Z\" fill-rule=\"evenodd\" fill=\"#0000ff\"/></svg>",
                      "ring.svg");
  const Rgb clear{0x88, 0xcc, 0xff}, blue{0, 0, 255};
  struct Case {
    const char* art;
    float cameraY;  // the backdrop is 10 x 10 units at the origin; the view is 7.1 x 4
    bool covers;
    Vec2 probe;  // a world point and the colour it must show
    Rgb shows;
  };
  const Case cases[] = {
      {"test/blue", 0, true, {3.4f, 1.9f}, blue},
      {"test/soft_edge", 0, true, {3.4f, -1.9f}, blue},
      {"test/soft_edge", -3.5f, false, {0, -5.4f}, clear},  // the view reaches below its soft bottom edge
      {"test/ring", 0, false, {0, 0}, clear},               // through the hole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.art) + " camera y " + std::to_string(c.cameraY));
    Engine::Get().Reset();
    Camera* cam = MakeCamera({0, c.cameraY, -10}, 2, {0, 0, 1, 1}, Color::FromHex(0x88ccff));
    MakeSprite(c.art, {0, 0, 0}, "Background", 0, 0, 10);
    std::vector<std::string> log;
    for (auto [name, order] : {std::pair{"behind", -1}, std::pair{"front", 1}}) {
      auto* p = GameObject::Create(name)->AddComponent<Probe>();
      p->log = &log;
      p->at = {0, c.cameraY};
      p->sortingLayerName = "Background";
      p->sortingOrder = order;
    }
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    Frame(*r, px, w, h);
    const std::vector<std::string> drawn = c.covers ? std::vector<std::string>{"front"}
                                                    : std::vector<std::string>{"behind", "front"};
    EXPECT_EQ(log, drawn);
    EXPECT_EQ(r->stats().vertices, c.covers ? 4 : 8) << "the backdrop's quad, and the clear's unless covered";
    Vec2 at = PixelOf(*r, *cam, {c.probe.x, c.probe.y, 0});
    Rgb got = At(px, w, (int)at.x, (int)at.y);
    EXPECT_TRUE(Near(got, c.shows)) << got.r << " " << got.g << " " << got.b;
  }
}

TEST_F(RenderTest, LetterboxesTheCanvasIntoOtherShapes) {
  auto r = Offscreen(400, 400);  // square: bars above and below
  MakeCamera({0, 0, -10}, 5, {0, 0, 1, 1}, Color::white());
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  Frame(*r, px, w, h);
  IRect c = r->canvasRect();
  EXPECT_EQ(c.w, 400);
  EXPECT_EQ(c.h, 225);
  EXPECT_TRUE(Near(At(px, w, 200, c.y - 2), {0, 0, 0})) << "bar";
  EXPECT_TRUE(Near(At(px, w, 200, c.y + 2), {255, 255, 255})) << "camera";
  EXPECT_EQ(Screen::height, 225);
}

TEST_F(RenderTest, DissolveRemovesMoreOfTheSpriteAsTheAmountGrows) {
  auto r = Offscreen(320, 180);
  Camera* cam = MakeCamera({0, 0, -10}, 2, {0, 0, 1, 1}, Color::black());
  SpriteRenderer* s = MakeSprite("test/blue", {0, 0, 0}, "Default", 0, 0, 2.f);
  auto coverage = [&](float amount, int& edge) {
    s->dissolveAmount = amount;
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    Frame(*r, px, w, h);
    Vec2 a = PixelOf(*r, *cam, {-0.9f, 0.9f, 0}), b = PixelOf(*r, *cam, {0.9f, -0.9f, 0});
    int blue = 0, total = 0;
    edge = 0;
    for (int y = (int)a.y; y < (int)b.y; ++y)
      for (int x = (int)a.x; x < (int)b.x; ++x) {
        Rgb c = At(px, w, x, y);
        ++total;
        if (c.b > 200 && c.r < 40) ++blue;
        if (c.r > 120 && c.g > 50) ++edge;  // the orange glow
      }
    return blue / (float)total;
  };
  int e0, e3, e6, e1;
  float c0 = coverage(0, e0), c3 = coverage(0.3f, e3), c6 = coverage(0.6f, e6), c1 = coverage(1, e1);
  EXPECT_GT(c0, 0.99f);
  EXPECT_EQ(e0, 0);
  EXPECT_LT(c3, 0.95f);
  EXPECT_GT(c3, c6 + 0.1f);
  EXPECT_GT(c6, 0.02f);
  EXPECT_GT(e3, 0) << "a glowing edge along the cut";
  EXPECT_EQ(c1, 0.f);
}

TEST_F(RenderTest, DistortionBendsThePictureInsideItsRadiusOnly) {
  auto r = Offscreen(320, 180);
  Camera* cam = MakeCamera({0, 0, -10}, 2, {0, 0, 1, 1}, Color::white());
  // A striped backdrop so that a swirl shows.
  for (int i = -8; i <= 8; ++i) MakeSprite((i & 1) ? "test/red" : "test/blue", {i * 0.25f, 0, 0}, "Background", 0, 0, 0.25f)
                                     ->transform().SetLocalScale({0.25f, 4, 1});
  SpriteRenderer* hole = MakeSprite("test/green", {0, 0, 0}, "Foreground", 0, 0, 0.2f);
  hole->distortionRadius = 5;  // reaches 0.5 units
  std::vector<uint32_t> plain, bent;
  int w = 0, h = 0;
  hole->distortionStrength = 0;
  Frame(*r, plain, w, h);
  hole->distortionStrength = 0.4f;
  Frame(*r, bent, w, h);
  int changedInside = 0, changedOutside = 0;
  Vec2 c = PixelOf(*r, *cam, {0, 0, 0});
  float R = 0.5f * r->canvasRect().h / 4.f;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float d = std::hypot(x + 0.5f - c.x, y + 0.5f - c.y);
      bool diff = !Near(At(plain, w, x, y), At(bent, w, x, y), 2);
      if (d < R - 2) changedInside += diff;
      else if (d > R + 2) changedOutside += diff;
    }
  EXPECT_GT(changedInside, 200);
  EXPECT_EQ(changedOutside, 0);
}

// ------------------------------------------------------------------ atlas

TEST(AtlasPackerTest, PacksRectanglesComingInAnyOrderCloselyWithoutOverlap) {
  struct Case {
    const char* name;
    int pageW, pageH;
    std::vector<std::pair<int, int>> sizes;  // in the order they come
    int fitting;                             // how many must find room
  };
  std::vector<std::pair<int, int>> mixed;
  for (int i = 0; i < 60; ++i) mixed.push_back({8 + (i * 37) % 41, 6 + (i * 53) % 29});
  std::vector<std::pair<int, int>> growing;
  for (int i = 0; i < 24; ++i) growing.push_back({30, 4 + i});
  const Case cases[] = {
      // about 46 % of the page: all of it goes in, though no two neighbours match in height
      {"mixed heights", 256, 256, mixed, 60},
      // shorter first, eight to a row: the tallest column (11 + 19 + 27) ends at the page's edge
      {"growing heights", 256, 57, growing, 24},
      {"exactly the page", 64, 32, {{32, 32}, {32, 16}, {32, 16}}, 3},
      {"wider than the page", 64, 64, {{65, 10}, {10, 65}, {64, 64}}, 1},
  };
  for (const Case& c : cases) {
    AtlasPacker packer(c.pageW, c.pageH);
    std::vector<uint8_t> used((size_t)c.pageW * c.pageH, 0);
    int placed = 0;
    for (auto [w, h] : c.sizes) {
      int x = -1, y = -1;
      if (!packer.Insert(w, h, x, y)) continue;
      ++placed;
      ASSERT_TRUE(x >= 0 && y >= 0 && x + w <= c.pageW && y + h <= c.pageH) << c.name;
      for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) {
          ASSERT_EQ(used[(size_t)j * c.pageW + i], 0) << c.name << ": overlap at " << i << "," << j;
          used[(size_t)j * c.pageW + i] = 1;
        }
    }
    EXPECT_EQ(placed, c.fitting) << c.name;
  }
}

TEST_F(RenderTest, ArtIsPackedOnlyAtTheLevelsItIsDrawnAtOnSharedPages) {
  auto r = Offscreen(480, 270);  // 45 pixels per unit with a camera of size 3: level 1
  MakeCamera({0, 0, -10}, 3, {0, 0, 1, 1}, Color::black());
  MakeSprite("test/red", {-2, 0, 0});
  MakeSprite("test/blue", {2, 0, 0}, "Default", 0, 0, 2);  // scaled up: a finer level (2)
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  const int pagesBefore = r->textures().Count();
  Frame(*r, px, w, h);
  auto packed = r->sprites().packedPerLevel();
  EXPECT_EQ(packed[0], 0);
  EXPECT_EQ(packed[1], 1);
  EXPECT_EQ(packed[2], 1);
  EXPECT_EQ(packed[3], 0);
  // Hundreds of shipped sprites are loaded, and none of them was drawn: one page holds the two.
  EXPECT_GT(r->sprites().count(), 100u);
  EXPECT_EQ(r->textures().Count(), pagesBefore + 1);
  const Sprite* red = r->FindSprite("test/red");
  const Sprite* blue = r->FindSprite("test/blue");
  EXPECT_EQ(red->levels[1].page, blue->levels[2].page);
  EXPECT_TRUE(Near(At(px, w, 240 - 90, 135), {255, 0, 0}));
  EXPECT_TRUE(Near(At(px, w, 240 + 90, 135), {0, 0, 255}));
}

TEST(SpriteStreamingTest, DrawsTheNearestReadyLevelUntilItsOwnIsPackedAndKeepsNoPagePixels) {
  Log::SetQuiet(true);
  TextureStore store;
  store.SetPagesOnGpu(true);
  SpriteLibrary lib(store);
  lib.SetStreaming(true);
  ASSERT_TRUE(lib.AddSvg("t/square", SquareSvg("#00ff00"), "square.svg"));
  const Sprite& s = *lib.Find("t/square");
  // With no time for it in this frame: a worker rasterises it, nothing is drawn until it is packed.
  lib.SetFirstDrawBudget(0);
  EXPECT_EQ(lib.Region(s, 2).page, -1);
  lib.Finish();
  const SpriteRegion& two = lib.Region(s, 2);
  ASSERT_GE(two.page, 0);
  EXPECT_EQ(two.level, 2);
  EXPECT_EQ(two.w, 128);
  EXPECT_FLOAT_EQ(two.ppu, 128.f);
  // The page lives on the GPU: only the patch waiting for its upload is in memory.
  const TexturePage& page = store.Page(two.page);
  EXPECT_TRUE(page.gpuOnly);
  EXPECT_TRUE(page.pixels.empty());
  ASSERT_EQ(page.patches.size(), 1u);
  EXPECT_EQ(page.patches[0].w, 128 + 4);
  EXPECT_EQ(store.Bytes(), page.patches[0].pixels.capacity() * 4 + 64 * 64 * 4);  // with the white page
  // A finer level meanwhile draws the one that is ready, then its own.
  EXPECT_EQ(lib.Region(s, 3).level, 2);
  EXPECT_EQ(lib.Region(s, 0).level, 2);
  lib.Finish();
  EXPECT_EQ(lib.Region(s, 3).level, 3);
  EXPECT_EQ(lib.Region(s, 3).w, 256);
  EXPECT_EQ(lib.Region(s, 0).level, 0);
  EXPECT_EQ(lib.packedPerLevel(), (std::array<int, 4>{1, 0, 1, 1}));
  // Art replaced while its levels are out: the new art is what gets packed.
  ASSERT_TRUE(lib.AddSvg("t/square", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\">"
                                     "<rect width=\"200\" height=\"100\" fill=\"#ff0000\"/></svg>",
                         "wide.svg"));
  EXPECT_EQ(lib.Region(s, 1).page, -1);
  lib.Finish();
  EXPECT_EQ(lib.Region(s, 1).w, 128);
  EXPECT_EQ(lib.Region(s, 1).h, 64);
  // A sprite with no level ready is made at once while the frame has time for it.
  lib.SetFirstDrawBudget(1000);
  lib.Update();
  ASSERT_TRUE(lib.AddSvg("t/new", SquareSvg("#0000ff"), "new.svg"));
  const SpriteRegion& now = lib.Region(*lib.Find("t/new"), 2);
  EXPECT_GE(now.page, 0);
  EXPECT_EQ(now.level, 2);
  EXPECT_EQ(lib.missing(), 0);
  Log::SetQuiet(false);
}

TEST_F(RenderTest, StreamedTextHasItsMetricsAtOnceAndItsBitmapsWithinAFewFramesBudgets) {
  auto plainR = Renderer::CreateOffscreen(64, 64), streamedR = Renderer::CreateOffscreen(64, 64);
  FontCache& plain = plainR->fonts();
  FontCache& streamed = streamedR->fonts();
  streamed.SetStreaming(true);
  FontCache::SizedFont* fp = plain.Get("Bold", 96, 6);
  FontCache::SizedFont* fs = streamed.Get("Bold", 96, 6);
  ASSERT_TRUE(fp && fs);
  auto same = [](const FontCache::Glyph& a, const FontCache::Glyph& b) {
    return a.advance == b.advance && a.w == b.w && a.h == b.h && a.ox == b.ox && a.oy == b.oy;
  };
  // A screen full of new outlined text in one frame: the layout is right at once, some bitmaps wait.
  streamed.BeginFrame();
  int waiting = 0;
  for (uint32_t cp = 0x21; cp < 0x250; ++cp) {
    const FontCache::Glyph* g = streamed.GlyphOf(fs, cp);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->advance, plain.GlyphOf(fp, cp)->advance) << cp;
    waiting += g->pending;
  }
  EXPECT_GT(waiting, 0);
  // Text warmed ahead is made in the frames' spare budget.
  streamed.QueueWarm("Regular", 40, 0, "Warm me");
  EXPECT_EQ(streamed.warmQueued(), 1u);
  int frames = 0;
  for (; frames < 2000 && (waiting > 0 || streamed.warmQueued() > 0); ++frames) {
    streamed.BeginFrame();
    waiting = 0;
    for (uint32_t cp = 0x21; cp < 0x250; ++cp) waiting += streamed.GlyphOf(fs, cp)->pending;
    streamed.EndFrame();
  }
  EXPECT_EQ(waiting, 0);
  EXPECT_EQ(streamed.warmQueued(), 0u);
  EXPECT_GT(frames, 1);
  for (uint32_t cp = 0x21; cp < 0x250; ++cp) {
    const FontCache::Glyph* g = streamed.GlyphOf(fs, cp);
    EXPECT_TRUE(same(*g, *plain.GlyphOf(fp, cp))) << cp;
    EXPECT_TRUE(g->w == 0 || g->page >= 0) << cp;
  }
  for (char c : std::string("Warm me0123456789")) {
    const FontCache::Glyph* g = streamed.GlyphOf(streamed.Get("Regular", 40, 0), (uint32_t)c);
    EXPECT_FALSE(g->pending) << c;
    EXPECT_TRUE(same(*g, *plain.GlyphOf(plain.Get("Regular", 40, 0), (uint32_t)c))) << c;
  }
}

TEST_F(RenderTest, ArtLoadsEveryShippedFileAndRejectsBrokenOnesByName) {
  auto r = Renderer::CreateOffscreen(64, 64);
  size_t files = 0;
  for (auto& e : std::filesystem::recursive_directory_iterator(Content::Root() / "art"))
    if (e.path().extension() == ".svg") ++files;
  EXPECT_GT(files, 30u);
  EXPECT_EQ(r->sprites().count(), files);
  for (const char* name : {"ragdoll/head", "pusher/torso", "obstacles/saw", "ui/coin", "fx/soft_circle"}) {
    const Sprite* s = r->FindSprite(name);
    ASSERT_NE(s, nullptr) << name;
    EXPECT_GT(s->size.x, 0.05f);
    EXPECT_LT(s->size.x, 20.f);
  }
  std::vector<std::string> errors;
  Log::SetSink([&](LogLevel l, std::string_view line) {
    if (l == LogLevel::Error) errors.emplace_back(line);
  });
  EXPECT_FALSE(r->sprites().AddSvg("bad/none", "not svg at all", "bad/none.svg"));
  EXPECT_FALSE(r->sprites().AddSvg("bad/size", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect/></svg>", "bad/size.svg"));
  EXPECT_FALSE(r->sprites().AddSvg("bad/pivot", "<svg width=\"10\" height=\"10\" data-pivot=\"x\"></svg>", "bad/pivot.svg"));
  Log::SetSink(nullptr);
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_NE(errors[0].find("bad/none.svg"), std::string::npos);
  EXPECT_NE(errors[2].find("data-pivot"), std::string::npos);
  EXPECT_EQ(r->FindSprite("bad/none"), nullptr);
}

TEST_F(RenderTest, WindowAndOffscreenPicturesMatch) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display";
  auto build = [&](Renderer& r) {
    r.sprites().AddSvg("test/red", SquareSvg("#ff0000"), "red.svg");
    MakeCamera({0, 0, -10}, 3, {0, 0, 1, 1}, Color::FromHex(0x88ccff));
    MakeSprite("ragdoll/head", {-1, 0, 0}, "Default", 0, 30, 2);
    MakeSprite("obstacles/saw", {1.5f, 0.5f, 0}, "Default", 0, 10, 1.5f);
    SpriteRenderer* d = MakeSprite("obstacles/crate", {1, -1.5f, 0}, "Default", 0, -8, 1);
    d->dissolveAmount = 0.4f;
  };
  std::vector<uint32_t> a, b;
  int w = 0, h = 0, w2 = 0, h2 = 0;
  {
    auto win = Renderer::CreateWindowed("render test", 480, 270, true);
    if (!win || !win->accelerated()) GTEST_SKIP() << "no accelerated renderer";
    build(*win);
    // The window streams its art: the first frame asks for it, workers rasterise it.
    Frame(*win, a, w, h);
    ASSERT_TRUE(win->sprites().streaming());
    win->sprites().Finish();
    Frame(*win, a, w, h);
    Engine::Get().Reset();
  }
  auto off = Renderer::CreateOffscreen(w, h);
  build(*off);
  Frame(*off, b, w2, h2);
  ASSERT_EQ(w, w2);
  ASSERT_EQ(h, h2);
  int far = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    int dr = std::abs((int)((a[i] >> 16) & 255) - (int)((b[i] >> 16) & 255));
    int dg = std::abs((int)((a[i] >> 8) & 255) - (int)((b[i] >> 8) & 255));
    int db = std::abs((int)(a[i] & 255) - (int)(b[i] & 255));
    if (std::max({dr, dg, db}) > 24) ++far;
  }
  EXPECT_LT(far, (int)a.size() / 500) << "pixels that differ visibly";
}

}  // namespace

// A folder of art loads in name order, pictures read beside the main thread: every good picture
// becomes a sprite named by its path, and each bad one is refused with its own message, in order.
TEST_F(RenderTest, AFolderOfArtLoadsEveryGoodPictureAndNamesEachBadOne) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("fb-art-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "sub");
  auto write = [&](const char* rel, const std::string& text) { std::ofstream(dir / rel) << text; };
  write("a_good.svg", SquareSvg("#ff0000"));
  write("b_unsized.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"1\" height=\"1\"/></svg>");
  write("c_empty.svg", "");
  write("sub/d_good.svg", SquareSvg("#00ff00"));
  write("e_notes.txt", "not art");
  std::vector<std::string> errors;
  Log::SetSink([&](LogLevel level, std::string_view line) {
    if (level == LogLevel::Error) errors.emplace_back(line);
  });
  auto r = Renderer::CreateOffscreen(64, 64);
  const int before = static_cast<int>(r->sprites().All().size());
  const int added = r->sprites().LoadDirectory(dir.string());
  Log::SetSink(nullptr);
  EXPECT_EQ(added, 2);
  EXPECT_EQ(static_cast<int>(r->sprites().All().size()), before + 2);
  EXPECT_NE(r->sprites().Find("a_good"), nullptr);
  EXPECT_NE(r->sprites().Find("sub/d_good"), nullptr);
  EXPECT_EQ(r->sprites().Find("b_unsized"), nullptr);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("b_unsized.svg: width/height (or viewBox) missing or invalid"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("c_empty.svg: no <svg> root element"), std::string::npos) << errors[1];
  fs::remove_all(dir);
}
