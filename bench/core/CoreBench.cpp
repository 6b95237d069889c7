// The frame loop's own cost: a frame with 10,000 live timed tasks (a mix of game-time waits,
// real-time waits and tasks resuming every frame), and starting plus finishing tasks in steady
// play (pooled coroutine frames).
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {
// frameCalls returns 0, so the component asks for no per-frame callbacks and the benchmarks
// measure the tasks alone.
struct Ticker : Component {
  int ticks = 0;
  Task EveryFrame() {
    for (;;) {
      ++ticks;
      co_await NextFrame();
    }
  }
  Task Sleeper(float s) {
    // The wait is re-armed forever, so the task never finishes and the live count stays steady
    // while frames are timed.
    for (;;) co_await WaitSeconds(s);
  }
  Task RealSleeper(float s) {
    for (;;) co_await WaitRealSeconds(s);
  }
  Task Short() { co_await NextFrame(); }
  unsigned frameCalls() const override { return 0; }
};

void FrameWithTasks(benchmark::State& state) {
  Engine::Get().Reset();
  const int n = static_cast<int>(state.range(0));
  std::vector<Ticker*> owners;
  for (int i = 0; i < 100; ++i) owners.push_back(GameObject::Create("T")->AddComponent<Ticker>());
  for (int i = 0; i < n; ++i) {
    // 100 owners is a multiple of the 4 kinds below, so each owner holds tasks of one kind: owner
    // 1 gets i = 1, 101, 201, all of them case 1.
    Ticker* t = owners[static_cast<size_t>(i) % owners.size()];
    switch (i % 4) {
      case 0: t->StartTask(t->EveryFrame()); break;
      // Case 1 sees i % 100 = 1, 5, ... 97, so the periods run from 0.501 to 0.597 s and the
      // wake-ups spread over several frames.
      case 1: t->StartTask(t->Sleeper(0.5f + 0.001f * static_cast<float>(i % 100))); break;
      case 2: t->StartTask(t->RealSleeper(1.0f)); break;
      default: t->StartTask(t->Sleeper(30.f)); break;
    }
  }
  // Sixty untimed frames, one second of game time, get the first resumes and waits out of the
  // measurement.
  for (int i = 0; i < 60; ++i) Engine::Get().RunFrame(1.0 / 60);
  for (auto _ : state) Engine::Get().RunFrame(1.0 / 60);
  // Read before Reset, while the tasks are still there to count.
  state.counters["live tasks"] = static_cast<double>(TaskScheduler::Get().liveCount());
  Engine::Get().Reset();
}
BENCHMARK(FrameWithTasks)->Arg(0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void StartAndFinishTasks(benchmark::State& state) {
  Engine::Get().Reset();
  Ticker* t = GameObject::Create("T")->AddComponent<Ticker>();
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) t->StartTask(t->Short());
    Engine::Get().RunFrame(1.0 / 60);
  }
  state.SetItemsProcessed(state.iterations() * 100);
  Engine::Get().Reset();
}
BENCHMARK(StartAndFinishTasks)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
