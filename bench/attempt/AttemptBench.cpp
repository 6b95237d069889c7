// One full strong-strike attempt of the real game (the shipped scenes and content), headless, run
// with rendering off (as the headless game runs, five runs) and with the software renderer drawing
// every frame at 1280x720 (three runs). Each run is a child process of this one: the game binary's own
// start-up, a strike at the top of the bar, the flight and the rest countdown.
//
//   attempt_bench [--level N] [--ultimate] [--trace-allocs]
//
// --level N plays level N (0-based, as the level list's "LEVEL N+1"; default 0), in a fresh save
// where it is the current and highest unlocked level. The peak number of projectiles in flight
// (every pooled projectile that is out) is printed for each run. --ultimate taps the ultimate item
// 1.5 s after the strike: the giant's five passes are part of the flight (each pass waits out its
// 5 s tap window), and the attempt ends after them.
//
// Prints per run the real-time factor (game seconds simulated per wall second), the frame cost
// median and p99, and the heap allocations during the flight (strike + 1 s up to the end of the
// attempt, the result screen's frame not included), counted for the frame loop's (main) thread
// and for all threads. The last line is
//   real-time factor: X
// for the run with rendering off.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <typeinfo>
#include <vector>

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include "engine/app/App.h"
#include "engine/core/Engine.h"
#include "engine/core/Events.h"
#include "engine/core/Time.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "game/weapons/ArrowManager.h"
#include "game/weapons/BulletContainer.h"

#include "AllocCounter.h"

// ---- allocation counter
// The shared counting operator new (tests/support/AllocCounter.h): the frame loop's (main) thread
// counts, so alloccount::Total() is the frame loop's and alloccount::All() every thread's; the
// store's syncer or other background threads neither hide nor fake a result of the frame loop.
// With --trace-allocs, the call stacks of the flight's allocations go to stderr. The main thread's
// stacks are held per frame (fixed storage, no allocation) and printed at the end of a frame that
// counts as flight; another thread's are printed at once.
static bool g_traceAllocs = false;
static thread_local bool g_inTrace = false;
static bool g_flightNow = false;
constexpr int kTraceDepth = 24, kTraceSlots = 256;
static void* g_traceFrames[kTraceSlots][kTraceDepth];
static int g_traceDepth[kTraceSlots];
static int g_traceCount = 0, g_traceDropped = 0;
static void TraceAlloc(bool mainThread) {
  if (!g_traceAllocs || !g_flightNow || g_inTrace) return;
  g_inTrace = true;
  if (mainThread) {
    if (g_traceCount < kTraceSlots) {
      g_traceDepth[g_traceCount] = backtrace(g_traceFrames[g_traceCount], kTraceDepth);
      ++g_traceCount;
    } else {
      ++g_traceDropped;
    }
  } else {
    void* frames[kTraceDepth];
    int n = backtrace(frames, kTraceDepth);
    static const char kHead[] = "---- allocation in flight (another thread)\n";
    if (write(2, kHead, sizeof kHead - 1) < 0) {}
    backtrace_symbols_fd(frames, n, 2);
  }
  g_inTrace = false;
}
// Prints the main thread's stacks held for this frame under `head` (none: forgets them).
static void FlushTraces(const char* head) {
  if (head) {
    for (int i = 0; i < g_traceCount; ++i) {
      if (write(2, head, std::strlen(head)) < 0) {}
      backtrace_symbols_fd(g_traceFrames[i], g_traceDepth[i], 2);
    }
    if (g_traceDropped) std::fprintf(stderr, "---- %d more allocations in this frame not traced\n", g_traceDropped);
  }
  g_traceCount = g_traceDropped = 0;
}

using namespace engine;

namespace {

double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Times every frame from the start of its first phase to the end of its last.
//
// The flight, for the allocation count, runs from one second after the strike up to the end of
// the attempt: its last frame is the one before the frame that emits "attempt_end". That frame
// opens the result screen (analytics, the result's store writes, its animations), which is the
// end of the flight, not the flight itself, so it is left out.
struct FrameTimer : EngineSystem {
  double start = 0;
  long allocStart = 0, mainAllocStart = 0;
  bool inAttempt = false;   // from the game scene's first frame to the end of the attempt
  bool inFlight = false;    // from one second after the strike to the end of the attempt
  bool endFrame = false;    // this frame emitted "attempt_end"
  double strikeTime = -1;
  std::vector<double> frameMs;
  double gameSeconds = 0, wallMs = 0;
  long flightFrames = 0;
  long flightAllocs = 0, flightFramesWithAllocs = 0;          // all threads
  long flightMainAllocs = 0, flightFramesWithMainAllocs = 0;  // the frame loop's thread
  int peakProjectiles = 0;  // most projectiles out at once during the attempt
  struct Begin : EngineSystem {
    FrameTimer* t = nullptr;
    void OnFrameBegin() override {
      t->start = NowMs();
      t->allocStart = alloccount::All();
      t->mainAllocStart = alloccount::Total();
    }
    int order() const override { return -100000; }
  } begin;
  void OnFrameEnd() override {
    double ms = NowMs() - start;
    long allocs = alloccount::All() - allocStart;
    long mainAllocs = alloccount::Total() - mainAllocStart;
    if (inAttempt && !endFrame) {
      frameMs.push_back(ms);  // reserved at start: no allocation of its own
      // Counted after the frame's time was taken.
      int out = BulletContainer::Instance ? BulletContainer::Instance->projectilesInFlight() : 0;
      if (ArrowManager::Instance) out += ArrowManager::Instance->inFlight();
      peakProjectiles = std::max(peakProjectiles, out);
      gameSeconds += Time::deltaTime;
      wallMs += ms;
    }
    const bool flightFrame = inFlight && inAttempt && !endFrame;
    // The result screen's frame is traced apart: not part of the flight, but worth keeping lean.
    FlushTraces(flightFrame ? "---- allocation in flight\n"
                : endFrame && inFlight ? "---- allocation in the result screen's frame\n"
                                       : nullptr);
    if (flightFrame) {
      ++flightFrames;
      flightAllocs += allocs;
      if (allocs) ++flightFramesWithAllocs;
      flightMainAllocs += mainAllocs;
      if (mainAllocs) ++flightFramesWithMainAllocs;
    }
    if (endFrame) inAttempt = inFlight = false;
    endFrame = false;
    if (strikeTime >= 0 && inAttempt && !inFlight && Time::unscaledTime >= strikeTime + 1.0) inFlight = true;
    g_flightNow = inFlight && inAttempt;
  }
  int order() const override { return 100000; }
};

FrameTimer g_timer;

// With FB_PERF_CTL=<fifo> (perf record --control fifo:<fifo> -D -1), a profile covers only the
// attempt's frames, not the start-up.
int g_perfCtl = -1;
FrameProfile g_profile;
int64_t g_stepsAtStart = 0, g_steps = 0;
void PerfControl(bool on) {
  if (g_perfCtl < 0) return;
  const char* cmd = on ? "enable\n" : "disable\n";
  if (write(g_perfCtl, cmd, std::strlen(cmd)) < 0) g_perfCtl = -1;
}
bool g_render = false;
bool g_ultimate = false;
std::unique_ptr<Renderer> g_renderer;
std::unique_ptr<RenderSystem> g_renderSystem;

int RunChild(bool render, const std::string& dir, int level) {
  g_render = render;
  g_timer.begin.t = &g_timer;
  g_timer.frameMs.reserve(1 << 16);  // an attempt is a few thousand frames
  App::OnStartup([](const AppContext&) {
    if (g_render) {
      g_renderer = Renderer::CreateOffscreen(1280, 720);
      if (g_renderer) {
        g_renderSystem = std::make_unique<RenderSystem>(g_renderer.get());
        g_renderSystem->present = false;
        Engine::Get().AddSystem(g_renderSystem.get());
      }
    }
    Engine::Get().AddSystem(&g_timer.begin);
    Engine::Get().AddSystem(&g_timer);
    EventLog::AddListener([](std::string_view type, const EventField* f, size_t n, std::string_view) {
      if (type == "scene") {
        for (size_t i = 0; i < n; ++i)
          if (f[i].key == "index" && f[i].i == 1) {
            g_timer.inAttempt = true;
            g_stepsAtStart = Engine::Get().fixedStepCount();
            Engine::Get().profile = &g_profile;
            PerfControl(true);
          }
      } else if (type == "strike") {
        g_timer.strikeTime = Time::unscaledTime;
      } else if (type == "attempt_end") {
        // The attempt ends with this frame, which counts neither in the timing nor as flight.
        g_timer.endFrame = true;
        g_steps = Engine::Get().fixedStepCount() - g_stepsAtStart;
        Engine::Get().profile = nullptr;
        PerfControl(false);
      }
    });
  });
  App::OnShutdown([] {
    if (g_renderSystem) Engine::Get().RemoveSystem(g_renderSystem.get());
    Engine::Get().RemoveSystem(&g_timer);
    Engine::Get().RemoveSystem(&g_timer.begin);
    g_renderSystem.reset();
    g_renderer.reset();
  });
  std::string script = dir + "/strike.script";
  {
    std::ofstream s(script);
    s << "wait-event scene index=1\nwait-bar 0.95\ntap btnStrike\n";
    if (g_ultimate) s << "wait 1.5\ntap btnItem2\n";
    s << "wait-event attempt_end\n";
  }
  std::string save = dir + "/save";
  {
    // The level to play, as a fresh save that has reached it (the game's own store tool).
    std::string lv = std::to_string(level);
    std::vector<std::string> sets = {"flingbody", "--save-dir", save, "--store-set", "CurrentLevel=" + lv,
                                     "--store-set", "CurrentMaxLevelUnlock=" + lv, "--store-set", "RateUSNow=1"};
    std::vector<const char*> sv;
    for (auto& a : sets) sv.push_back(a.c_str());
    if (App::Main(static_cast<int>(sv.size()), sv.data()) != 0) return 1;
  }
  std::vector<std::string> args = {"flingbody", "--headless", "--save-dir", save, "--script", script, "--seed", "7",
                                   "--frame-time", "0.0166666666666667"};
  std::vector<const char*> argv;
  for (auto& a : args) argv.push_back(a.c_str());
  int rc = App::Main(static_cast<int>(argv.size()), argv.data());
  std::vector<double> ms = g_timer.frameMs;
  std::sort(ms.begin(), ms.end());
  auto pct = [&](double p) { return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, static_cast<size_t>(p * ms.size()))]; };
  double factor = g_timer.wallMs > 0 ? g_timer.gameSeconds / (g_timer.wallMs / 1000.0) : 0;
  std::printf("RESULT %s rc=%d frames=%zu game=%.2f wall=%.1f factor=%.1f median=%.3f p99=%.3f flightFrames=%ld "
              "flightAllocs=%ld framesWithAllocs=%ld mainAllocs=%ld framesWithMainAllocs=%ld peakProjectiles=%d\n",
              render ? "on" : "off", rc, ms.size(), g_timer.gameSeconds, g_timer.wallMs, factor, pct(0.5), pct(0.99),
              g_timer.flightFrames, g_timer.flightAllocs, g_timer.flightFramesWithAllocs, g_timer.flightMainAllocs,
              g_timer.flightFramesWithMainAllocs, g_timer.peakProjectiles);
  // Where the attempt's frames went, per frame on average.
  if (g_profile.frames > 0) {
    double per = 1e6 / static_cast<double>(g_profile.frames);
    std::printf("  %lld fixed steps in %lld frames; microseconds per frame:\n", static_cast<long long>(g_steps),
                static_cast<long long>(g_profile.frames));
    for (int p = 0; p < FrameProfile::kPhaseCount; ++p)
      if (g_profile.phaseSeconds[p] * per >= 0.05)
        std::printf("    %-16s %7.2f\n", FrameProfile::PhaseName(p), g_profile.phaseSeconds[p] * per);
    for (int i = 0; i < g_profile.systemCount; ++i) {
      if (g_profile.systemSeconds[i] * per < 0.05) continue;
      int status = 0;
      const char* raw = g_profile.systemTypes[i];
      char* name = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
      std::printf("    system %-40s %7.2f\n", status == 0 && name ? name : raw, g_profile.systemSeconds[i] * per);
      std::free(name);
    }
  }
  return rc;
}

struct Result {
  bool ok = false;
  int rc = -1;
  size_t frames = 0;
  double game = 0, wall = 0, factor = 0, median = 0, p99 = 0;
  long flightFrames = 0, flightAllocs = 0, framesWithAllocs = 0, mainAllocs = 0, framesWithMainAllocs = 0;
  int peakProjectiles = 0;
  std::string breakdown;  // the child's indented lines
};

Result RunMode(const char* self, const char* mode, int level) {
  Result r;
  std::string cmd = std::string("\"") + self + "\" --child " + mode + " --level " + std::to_string(level) +
                    (g_ultimate ? " --ultimate" : "") + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char line[1024];
  while (std::fgets(line, sizeof line, p)) {
    if (line[0] == ' ') {
      r.breakdown += line;
      continue;
    }
    char which[8] = {0};
    if (std::sscanf(line,
                    "RESULT %7s rc=%d frames=%zu game=%lf wall=%lf factor=%lf median=%lf p99=%lf flightFrames=%ld "
                    "flightAllocs=%ld framesWithAllocs=%ld mainAllocs=%ld framesWithMainAllocs=%ld peakProjectiles=%d",
                    which, &r.rc, &r.frames, &r.game, &r.wall, &r.factor, &r.median, &r.p99, &r.flightFrames,
                    &r.flightAllocs, &r.framesWithAllocs, &r.mainAllocs, &r.framesWithMainAllocs,
                    &r.peakProjectiles) == 14)
      r.ok = true;
  }
  pclose(p);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  int level = 0;
  bool trace = false;
  const char* child = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--level") == 0 && i + 1 < argc) {
      char* end = nullptr;
      long v = std::strtol(argv[++i], &end, 10);
      if (!end || *end || v < 0 || v > 1000) {
        std::fprintf(stderr, "attempt_bench: --level expects a level index, got \"%s\"\n", argv[i]);
        return 2;
      }
      level = static_cast<int>(v);
    } else if (std::strcmp(argv[i], "--child") == 0 && i + 1 < argc) {
      child = argv[++i];
    } else if (std::strcmp(argv[i], "--trace-allocs") == 0) {
      trace = true;
    } else if (std::strcmp(argv[i], "--ultimate") == 0) {
      g_ultimate = true;
    } else {
      std::fprintf(stderr, "usage: attempt_bench [--level N] [--ultimate] [--child on|off [--trace-allocs]]\n");
      return 2;
    }
  }
  if (child) {
    char tmpl[] = "/tmp/attempt_bench.XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (!dir) return 1;
    if (const char* ctl = std::getenv("FB_PERF_CTL")) g_perfCtl = open(ctl, O_WRONLY);
    alloccount::Count(true);
    g_traceAllocs = trace;
    alloccount::SetHook(TraceAlloc);
    if (g_traceAllocs) {  // the unwinder loads itself on first use: not during the flight
      void* warm[4];
      backtrace(warm, 4);
    }
    int rc = RunChild(std::strcmp(child, "on") == 0, dir, level);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return rc;
  }
  // A shared machine's noise moves a 30 ms run by half: each mode runs several times and the run
  // of median real-time factor is reported, with the spread of all runs.
  struct Runs {
    Result median;
    double lowest = 0, highest = 0;
    int count = 0;
  };
  auto runAll = [&](const char* mode, int n) {
    std::vector<Result> all;
    for (int i = 0; i < n; ++i) {
      Result r = RunMode(argv[0], mode, level);
      if (!r.ok) return Runs{r, 0, 0, 0};
      all.push_back(std::move(r));
    }
    std::sort(all.begin(), all.end(), [](const Result& a, const Result& b) { return a.factor < b.factor; });
    return Runs{all[all.size() / 2], all.front().factor, all.back().factor, n};
  };
  Runs offRuns = runAll("off", 5);
  Runs onRuns = runAll("on", 3);
  const Result& off = offRuns.median;
  const Result& on = onRuns.median;
  auto show = [](const char* name, const Runs& runs) {
    const Result& r = runs.median;
    if (!r.ok) {
      std::printf("%s: the attempt did not run to its end\n", name);
      return;
    }
    std::printf("%s, median of %d runs (real-time factor %.1f to %.1f): %zu frames, %.2f game s in %.1f ms of frames "
                "(exit %d): real-time factor %.1f; frame cost median %.3f ms, p99 %.3f ms\n",
                name, runs.count, runs.lowest, runs.highest, r.frames, r.game, r.wall, r.rc, r.factor, r.median, r.p99);
    std::printf("  flight (strike + 1 s up to the end of the attempt, the result screen's frame not included): %ld "
                "frames; main thread: %ld heap allocations in %ld of them; all threads: %ld in %ld\n",
                r.flightFrames, r.mainAllocs, r.framesWithMainAllocs, r.flightAllocs, r.framesWithAllocs);
    std::printf("  projectiles in flight at most: %d\n", r.peakProjectiles);
    std::fputs(r.breakdown.c_str(), stdout);
  };
  std::printf("level %d%s\n", level, g_ultimate ? ", the ultimate used in flight" : "");
  show("rendering off", offRuns);
  show("software rendering 1280x720", onRuns);
  std::printf("real-time factor: %.1f\n", off.ok ? off.factor : 0.0);
  return off.ok && on.ok ? 0 : 1;
}
