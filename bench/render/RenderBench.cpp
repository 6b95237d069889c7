// A typical level frame at 1280x720: ~400 sprites on screen (many rotated) plus 200 off screen,
// 300 particles, a trail and a screen of UI text. Times the full software frame (build, sort,
// rasterise) and, when a display is present, the CPU cost of building and submitting the same
// frame on the accelerated path. Counts heap allocations per frame once warmed up.
//
// The last line is: software frame: median X ms, p99 Y ms
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Lines.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"

#include "AllocCounter.h"

// Allocations are counted by the shared counting operator new (tests/support/AllocCounter.h):
// every thread's, the software rasteriser's workers too.

using namespace engine;

namespace {

// Drives the ragdoll root, and with it the trail. x runs from -6 to 6 at 3 units a second and
// jumps back every 4 s; y swings between 0.5 and 3.5; the turn is 90 degrees a second, clockwise.
class Mover : public Component {
 public:
  float t = 0;
  void Update() override {
    t += Time::deltaTime;
    transform().SetPosition({-6 + std::fmod(t * 3.f, 12.f), 2 + std::sin(t * 2) * 1.5f, 0});
    transform().SetLocalEulerAngles({0, 0, t * -90});
  }
  unsigned frameCalls() const override { return kUpdate; }
};

class Spinner : public Component {
 public:
  float speed = 90;
  void Update() override {
    // Adds to the current angle instead of setting one from a clock, so a sprite keeps the
    // rotation Add gave it as its starting point.
    transform().SetLocalEulerAngles({0, 0, transform().localEulerAngles().z + speed * Time::deltaTime});
  }
  unsigned frameCalls() const override { return kUpdate; }
};

// A total written by hand in BuildLevel and only printed. Nothing counts the objects, so it has to
// change along with the loops there.
int g_onScreen = 0;

SpriteRenderer* Add(const char* sprite, Vec3 pos, float rot, float scale, const char* layer, int order,
                    Transform* parent = nullptr) {
  GameObject* g = GameObject::Create("S", parent);
  // Local values: under a character root they are offsets from that root, and without a parent
  // they are world values.
  g->transform.SetLocalPosition(pos);
  g->transform.SetLocalEulerAngles({0, 0, rot});
  g->transform.SetLocalScale({scale, scale, 1});
  auto* s = g->AddComponent<SpriteRenderer>();
  s->sprite = sprite;
  s->sortingLayerName = layer;
  s->sortingOrder = order;
  return s;
}

ParticleSystem* Particles(const char* sprite, Vec3 pos, bool additive, float gravity, int seed) {
  GameObject* g = GameObject::Create("P");
  g->transform.SetPosition(pos);
  auto* p = g->AddComponent<ParticleSystem>();
  p->sprite = sprite;
  p->additive = additive;
  p->maxParticles = 100;
  // At 400 a second and lifetimes of 0.6 to 1 s, 240 to 400 particles would be alive, so the cap
  // of 100 decides. It is reached in about 0.25 s, well inside the 60 warm-up frames.
  p->rateOverTime = 400;  // saturates the pool: always 100 alive
  p->startLifetime = 0.6f;
  p->startLifetimeMax = 1.0f;
  p->startSpeed = 2;
  p->startSpeedMax = 5;
  p->startSize = 0.15f;
  p->startSizeMax = 0.35f;
  p->startRotationMax = 360;
  p->shape = ParticleShape::Circle;
  p->gravityModifier = gravity;
  p->simulationSpace = ParticleSpace::World;
  p->sortingLayerName = "Foreground";
  // A fixed seed for each system keeps runs comparable.
  p->randomSeed = seed;
  // Fades from opaque to fully transparent, so the particles need blending for most of their life.
  p->colorOverLifetime = {{1, 1, 1, 1}, {1, 1, 1, 0}};
  return p;
}

void BuildLevel() {
  GameObject* camGo = GameObject::Create("Main Camera");
  camGo->tag = "MainCamera";
  camGo->transform.SetPosition({0, 2, -10});
  auto* cam = camGo->AddComponent<Camera>();
  cam->orthographicSize = 7;  // 14 units high, about 25 wide
  // Half the view width at 16:9, about 12.44 units. With the camera at y = 2 the view covers y
  // from -5 to 9.
  const float halfW = 7 * 16.f / 9.f;
  // Backdrop: 11
  Add("bg/sky", {0, 2, 5}, 0, 16, "Background", -100);
  for (int i = 0; i < 2; ++i) Add("bg/hill_far", {-7.f + 14 * i, -5, 4}, 0, 2.2f, "Background", -90);
  for (int i = 0; i < 2; ++i) Add("bg/hill", {-6.f + 12 * i, -5, 3}, 0, 1.8f, "Background", -80);
  for (int i = 0; i < 6; ++i) Add("bg/cloud", {-11.f + 4.4f * i, 6.5f + (i % 2), 2}, 0, 0.9f, "Background", -70);
  // Ground: 2 rows of 26 tiles = 52
  for (int i = 0; i < 26; ++i) {
    Add("ground/grass_tile", {-12.5f + i, -4.5f, 0}, 0, 1, "Default", 0);
    Add("ground/dirt_tile", {-12.5f + i, -5.5f, 0}, 0, 1, "Default", 0);
  }
  // Two characters of 16 parts each, rotated: 32
  static const char* parts[] = {"head", "torso", "belly", "hips", "upper_arm", "lower_arm", "hand", "upper_arm",
                                "lower_arm", "hand", "upper_leg", "lower_leg", "foot", "upper_leg", "lower_leg", "foot"};
  for (int c = 0; c < 2; ++c) {
    GameObject* root = GameObject::Create(c ? "Ragdoll" : "Pusher");
    root->transform.SetPosition({c ? 0.f : -8.f, c ? 2.f : -2.8f, 0});
    if (c) {
      // Only the ragdoll moves. Mover sets an absolute position, so the starting point given above
      // is replaced on its first update; the pusher stays where it is.
      root->AddComponent<Mover>();
      auto* tr = root->AddComponent<TrailRenderer>();
      tr->time = 0.5f;
      tr->widthMultiplier = 0.5f;
      tr->sortingLayerName = "Player";
    }
    // Parts are strung from y = 0.9 down to -0.9 about the root, each turned 23 degrees more than
    // the last. The index is also the sorting order, so overlaps are drawn the same way every
    // time.
    for (int i = 0; i < 16; ++i)
      Add((std::string(c ? "ragdoll/" : "pusher/") + parts[i]).c_str(),
          {std::sin(i * 1.3f) * 0.6f, 0.9f - i * 0.12f, 0}, i * 23.f, 1, c ? "Player" : "Enemy", i,
          &root->transform);
  }
  // Level props, many rotated or spinning: 305 on screen
  static const char* props[] = {"obstacles/crate", "obstacles/saw", "obstacles/tnt", "obstacles/bumper",
                                "ui/coin", "ui/star", "fx/gear", "ground/platform", "obstacles/ramp"};
  static const float scales[] = {0.8f, 0.9f, 0.7f, 0.7f, 0.45f, 0.45f, 0.5f, 0.6f, 0.6f};
  // The seed is fixed so that the accelerated and software passes, which each call BuildLevel, get
  // the same props.
  Rng rng(42);
  for (int i = 0; i < 305; ++i) {
    int k = i % 9;
    // Since 9 is a multiple of 3, the unrotated third is always kinds 0, 3 and 6: crate, bumper
    // and gear. The other six kinds get a random angle.
    float rot = (i % 3 == 0) ? 0.f : rng.Range(0.f, 360.f);
    auto* s = Add(props[k], {rng.Range(-halfW + 0.5f, halfW - 0.5f), rng.Range(-3.5f, 8.5f), 0}, rot,
                  scales[k] * rng.Range(0.7f, 1.2f), "Default", 5 + k);
    // Saws and gears spin, 34 of each among the 305 props, at up to 300 degrees a second either
    // way. Gears start at angle 0 but turn from the first update.
    if (k == 1 || k == 6) s->gameObject()->AddComponent<Spinner>()->speed = rng.Range(-300.f, 300.f);
  }
  // 200 more far off screen: culled
  for (int i = 0; i < 200; ++i)
    Add("obstacles/crate", {40.f + (float)(i % 20) * 1.5f, (float)(i / 20) * 1.5f, 0}, i * 7.f, 1, "Default", 3);
  // 300 particles
  Particles("fx/spark", {-3, 3, 0}, true, 0, 1);
  Particles("fx/blood_drop", {2, 2, 0}, false, 1, 2);
  Particles("fx/dust", {5, -3.5f, 0}, false, -0.2f, 3);
  // Adds up to 400. The 200 crates at x = 40 and beyond lie outside the view, and the particles
  // and trail are not counted either.
  g_onScreen = 11 + 52 + 32 + 305;
}

// A screen of UI: panels, icons, a button and about 30 strings, some outlined.
void DrawUi(Renderer& r) {
  // The rectangles below reach x = 1870 and y = 1030, past the 1280x720 target, so read them as
  // canvas units and not as target pixels.
  const Sprite* panel = r.FindSprite("ui/panel");
  r.DrawNineSlice(panel, {30, 26, 330, 104}, {1, 1, 1, 0.92f});
  r.DrawImage(r.FindSprite("ui/coin"), {52, 44, 68, 68}, Color::white());
  TextStyle s;
  s.size = 58;
  s.color = Color::FromHex(0x2a2438);
  s.anchor = TextAnchor::MiddleLeft;
  r.DrawText("Bold", "1,250", {136, 26, 220, 104}, s);
  TextStyle big;
  big.size = 112;
  big.outline = 9;
  big.shadowOffset = {0, 8};
  big.anchor = TextAnchor::UpperCenter;
  r.DrawText("Bold", "12,480", {560, 14, 800, 140}, big);
  for (int i = 0; i < 3; ++i) r.DrawImage(r.FindSprite("ui/star"), {855.f + i * 76.f, 150, 66, 66}, Color::white());
  r.DrawNineSlice(r.FindSprite("ui/button"), {1480, 850, 390, 180}, Color::FromHex(0xf28c28));
  TextStyle b;
  b.size = 76;
  b.outline = 6;
  r.DrawText("Bold", "STRIKE!", {1480, 850, 390, 164}, b);
  TextStyle small;
  small.size = 30;
  small.color = Color::FromHex(0x2a2438);
  small.anchor = TextAnchor::UpperLeft;
  static const char* lines[] = {"Head 1,200", "Torso 860", "Left arm 420", "Right arm 515", "Left leg 330",
                                "Right leg 610", "Saw combo x3", "Bumper bonus 250", "Fall damage 180",
                                "Best 15,020", "Target 9,000", "Coins +125", "Level 7", "Time 00:14"};
  for (int i = 0; i < 14; ++i) r.DrawText("Medium", lines[i], {40, 250.f + i * 40.f, 400, 40}, small);
  // Copied from small, so the paragraph keeps its colour and upper-left anchor; only wrapping and
  // size differ.
  TextStyle para = small;
  para.wrap = true;
  para.size = 28;
  r.DrawText("Regular",
             "Time the strike on the swinging power bar: a strong strike throws the ragdoll far into the level, "
             "a weak one lets it hit back. Every hard contact scores points.",
             {1400, 250, 480, 400}, para);
}

struct Stats {
  double median, p99;
};
// Takes a copy, so sorting leaves the caller's samples in frame order. Needs at least one sample,
// which main ensures with its minimum of 20 frames. For 400 samples the median is v[200] and p99
// is v[396]; for 20 samples p99 is v[19], the slowest frame.
Stats Summarise(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v[std::min(v.size() - 1, (size_t)(v.size() * 0.99))]};
}

// The steady clock cannot step backwards, but its zero point is arbitrary, so only differences
// between two calls mean anything.
double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Runs frames on a renderer; returns per-frame ms of BeginFrame..EndFrame and allocations.
std::vector<double> g_build;  // BeginFrame..canvas drawing (no rasterising)

std::vector<double> Run(Renderer& r, int warm, int frames, long& allocsPerFrame, double* presentMs) {
  std::vector<double> ms;
  // g_build is shared by all runs and restarted here, so a caller must summarise it before the
  // next Run.
  g_build.clear();
  g_build.reserve((size_t)frames);
  ms.reserve((size_t)frames);
  long allocs = 0;
  double present = 0;
  for (int i = 0; i < warm + frames; ++i) {
    Engine::Get().RunFrame(1.0 / 60.0);  // simulation (particles, trail, movers): not timed
    // The allocation counter is read outside the two clock readings, here and after EndFrame, so
    // reading it adds nothing to the frame time. Allocations made by the simulation step above are
    // left out.
    long a0 = alloccount::All();
    double t0 = NowMs();
    r.BeginFrame();
    r.RenderCameras();
    DrawUi(r);
    // Splits the frame: up to here it is built, and EndFrame does the rest. The build time is
    // therefore part of the frame time, not an addition to it.
    double tb = NowMs();
    r.EndFrame();
    double t1 = NowMs();
    long a1 = alloccount::All();
    // Present comes after t1 and is timed separately, so waiting on the display does not count as
    // frame cost.
    r.Present();
    double t2 = NowMs();
    // Warm-up frames do the same work but are dropped, which lets particle pools fill and buffers
    // grow first.
    if (i >= warm) {
      ms.push_back(t1 - t0);
      g_build.push_back(tb - t0);
      allocs += a1 - a0;
      present += t2 - t1;
    }
  }
  // Integer division: 399 allocations over 400 frames are reported as 0.
  allocsPerFrame = frames ? allocs / frames : 0;
  // An average, unlike the medians elsewhere. The software pass passes null because it does not
  // report this figure.
  if (presentMs) *presentMs = present / frames;
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that is not a number, so such an argument runs the minimum of 20 frames.
  int frames = argc > 1 ? std::max(20, std::atoi(argv[1])) : 400;
  Log::SetQuiet(true);
  std::string accelLine;
  {
    // Accelerated path first (its own renderer and scene), when there is a display.
    const char* display = std::getenv("DISPLAY");
    if (display && *display) {
      auto r = Renderer::CreateWindowed("render_bench", 1280, 720, true);
      // Creation can fail or fall back to a renderer without acceleration; both cases are reported
      // as skipped and the software pass still runs.
      if (r && r->accelerated()) {
        BuildLevel();
        long allocs = 0;
        double present = 0;
        Stats s = Summarise(Run(*r, 60, frames, allocs, &present));
        Stats b = Summarise(g_build);
        char buf[320];
        std::snprintf(buf, sizeof buf,
                      "accelerated submit: median %.3f ms, p99 %.3f ms (of which building %.3f ms; present %.3f ms; %ld "
                      "allocations per frame)",
                      s.median, s.p99, b.median, present, allocs);
        // Kept for later printing, so that the software result stays the last line of output.
        accelLine = buf;
        // Clears the level before the software pass builds its own; otherwise both sets of sprites
        // would be in the scene.
        Engine::Get().Reset();
      } else {
        accelLine = "accelerated submit: skipped (no accelerated renderer on this display)";
      }
    } else {
      accelLine = "accelerated submit: skipped (no display)";
    }
  }
  auto r = Renderer::CreateOffscreen(1280, 720);
  BuildLevel();
  long allocs = 0;
  Stats s = Summarise(Run(*r, 60, frames, allocs, nullptr));
  const auto& st = r->stats();
  std::printf("scene: %d sprites on screen, %d drawn renderers, %d culled, %d batches, %d vertices\n", g_onScreen,
              st.drawn, st.culled, st.batches, st.vertices);
  // By now g_build holds the software run's samples, as Run cleared those of the accelerated pass.
  Stats b = Summarise(g_build);
  std::printf("software: building the frame median %.3f ms, p99 %.3f ms; rasteriser threads %d\n", b.median, b.p99,
              r->rasterThreads());
  std::printf("software allocations per frame (warmed up): %ld\n", allocs);
  // The optional second argument is the output path. Saving happens after all timing, so it cannot
  // affect the figures.
  if (argc > 2) r->SaveScreenshot(argv[2]);
  std::printf("%s\n", accelLine.c_str());
  std::printf("software frame: median %.3f ms, p99 %.3f ms\n", s.median, s.p99);
  Engine::Get().Reset();
  return 0;
}
