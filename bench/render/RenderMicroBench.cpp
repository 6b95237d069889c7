// Per-primitive costs of the software rasteriser on one thread: a 32 px sprite unrotated and
// rotated (compare with SDL's software renderer: about 3.6 us and 8.5 us), a particle, a line of
// outlined text, and building plus sorting a frame of sprites.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"

using namespace engine;

namespace {

struct Fixture {
  std::unique_ptr<Renderer> r;
  Fixture() {
    Log::SetQuiet(true);
    r = Renderer::CreateOffscreen(1280, 720);
    r->SetRasterThreads(1);
  }
};

Fixture& F() {
  static Fixture f;
  return f;
}

// Draws n sprites of about `px` pixels, each turned `angle` degrees more than the last, per
// iteration; reports the time per sprite.
void Sprites(benchmark::State& state, const char* sprite, float px, float angle) {
  Renderer& r = *F().r;
  const Sprite* s = r.FindSprite(sprite);
  const int n = 256;
  RenderContext ctx;
  ctx.renderer = &r;
  ctx.list = &r.drawList();
  ctx.scale = px / std::max(s->size.x, s->size.y);
  ctx.level = SpriteLibrary::LevelFor(ctx.scale);
  ctx.centerX = 640;
  ctx.centerY = 360;
  const float units = 1280.f / ctx.scale;
  for (auto _ : state) {
    r.BeginFrame();
    for (int i = 0; i < n; ++i) {
      float a = angle * (float)i * Mathf::Deg2Rad;
      Vec2 pos{-units * 0.45f + (float)(i % 16) * units * 0.06f, -units * 0.25f + (float)(i / 16) * units * 0.03f};
      r.DrawSprite(ctx, *s, pos, {std::cos(a), std::sin(a)}, {-std::sin(a), std::cos(a)}, Color::white());
    }
    r.EndFrame();
  }
  // Seconds per sprite, the frame's clear included (see BM_EmptyFrame for that part alone).
  state.counters["per_sprite"] =
      benchmark::Counter((double)n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Sprite32Unrotated(benchmark::State& s) { Sprites(s, "obstacles/crate", 32, 0); }
void BM_Sprite32Rotated(benchmark::State& s) { Sprites(s, "obstacles/crate", 32, 17); }
void BM_Sprite64Rotated(benchmark::State& s) { Sprites(s, "obstacles/saw", 64, 23); }
void BM_Particle16(benchmark::State& s) { Sprites(s, "fx/spark", 16, 31); }

void BM_EmptyFrame(benchmark::State& state) {
  Renderer& r = *F().r;
  for (auto _ : state) {
    r.BeginFrame();
    r.EndFrame();
  }
}

void BM_OutlinedText(benchmark::State& state) {
  Renderer& r = *F().r;
  TextStyle st;
  st.size = 64;
  st.outline = 5;
  for (auto _ : state) {
    r.BeginFrame();
    r.DrawText("Bold", "SCORE 12,480", {100, 100, 1000, 120}, st);
    r.EndFrame();
  }
}

void BM_BuildAndSort600Sprites(benchmark::State& state) {
  Engine::Get().Reset();
  Renderer& r = *F().r;
  GameObject* cg = GameObject::Create("Cam");
  cg->transform.SetPosition({0, 0, -10});
  cg->AddComponent<Camera>()->orthographicSize = 7;
  for (int i = 0; i < 600; ++i) {
    GameObject* g = GameObject::Create("S");
    g->transform.SetPosition({-12.f + (float)(i % 30) * 0.8f, -6.f + (float)(i / 30) * 0.6f, 0});
    g->transform.SetLocalEulerAngles({0, 0, (float)i * 13});
    auto* s = g->AddComponent<SpriteRenderer>();
    s->sprite = (i % 2) ? "obstacles/crate" : "ui/coin";
    s->sortingOrder = i % 5;
  }
  for (auto _ : state) {
    r.BeginFrame();
    r.RenderCameras();
    benchmark::DoNotOptimize(r.drawList().vertices.data());
  }
  Engine::Get().Reset();
}

}  // namespace

BENCHMARK(BM_EmptyFrame);
BENCHMARK(BM_Sprite32Unrotated);
BENCHMARK(BM_Sprite32Rotated);
BENCHMARK(BM_Sprite64Rotated);
BENCHMARK(BM_Particle16);
BENCHMARK(BM_OutlinedText);
BENCHMARK(BM_BuildAndSort600Sprites);
BENCHMARK_MAIN();
