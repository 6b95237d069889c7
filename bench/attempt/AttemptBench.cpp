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
// and for all threads. These runs keep the engine's phase profiler off (it costs a tenth of a frame
// and more); where the frame's time goes comes from one more run with it on. The last line is
//   real-time factor: X
// for the runs with rendering off. The profiled run also splits the physics system into Box2D's own
// step, the contact callbacks and the engine's bookkeeping around them, and prints
//   physics system / Box2D's own step: X
//
//   attempt_bench --load [--runs N] [--window] [--level N]
//
// The figures a player feels while the game loads, each the median of N runs (default 5) of the
// game start to the second level's play screen (a full strike, the result screen's exit, the next
// level): start-up to the end of the first frame, the frame that activates the game scene, the
// longest frame from the activation to the play screen and from the result screen to the next
// level's play screen, the atlas pages' bytes and the sprites' own rasters, and the peak resident
// memory. Once without drawing (as the headless game runs) and once drawing every frame at
// 1280x720 off-screen, or with --window in a real window (a display is needed).
#include <algorithm>
#include <array>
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

#include <sys/resource.h>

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
  // Load figures (--load): milliseconds from the game's start to the end of its first frame, of
  // the frame that activated the game scene, the longest frame from there to the play screen,
  // from the result screen to the next level's play screen, and any other frame. A frame here runs
  // from the end of the one before to its own end: the scene switch at a frame's start counts in it.
  double lastEndMs = 0, startMs = 0, firstFrameMs = -1, activationMs = 0, toPlayMaxMs = 0, levelChangeMaxMs = 0, otherMaxMs = 0;
  int loadPhase = 0;  // 0 boot, 1 activation to play screen, 2 attempt, 3 result to the next play screen, 4 after
  bool activationFrame = false, phaseEndsHere = false;
  size_t atlasBytes = 0, atlasArea = 0, rasterBytes = 0;
  int atlasPages = 0;
  std::array<int, Sprite::kLevels> packed{};
  void LoadFrame() {
    const double now = NowMs(), ms = now - lastEndMs;
    lastEndMs = now;
    if (firstFrameMs < 0) {
      firstFrameMs = NowMs() - startMs;
    } else if (activationFrame) {
      activationMs = ms;
      toPlayMaxMs = std::max(toPlayMaxMs, ms);
    } else if (loadPhase == 1) {
      toPlayMaxMs = std::max(toPlayMaxMs, ms);
    } else if (loadPhase == 3) {
      levelChangeMaxMs = std::max(levelChangeMaxMs, ms);
    } else {
      otherMaxMs = std::max(otherMaxMs, ms);
    }
    activationFrame = false;
    if (phaseEndsHere) ++loadPhase;
    phaseEndsHere = false;
    if (Renderer* r = Renderer::Current()) {
      atlasBytes = std::max(atlasBytes, r->textures().Bytes());
      atlasArea = std::max(atlasArea, r->textures().AreaBytes());
      packed = r->sprites().packedPerLevel();
      rasterBytes = std::max(rasterBytes, r->sprites().rasterBytes());
      atlasPages = std::max(atlasPages, r->textures().Count());
    }
  }
  struct Begin : EngineSystem {
    FrameTimer* t = nullptr;
    void OnFrameBegin() override {
      t->start = NowMs();
      t->allocStart = alloccount::All();
      t->mainAllocStart = alloccount::Total();
    }
    int order() const override { return -100000; }
  } begin;
  bool load = false;
  void OnFrameEnd() override {
    double ms = NowMs() - start;
    if (load) {
      LoadFrame();
      return;
    }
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
bool g_render = false, g_profileOn = false;
bool g_ultimate = false;
std::unique_ptr<Renderer> g_renderer;
std::unique_ptr<RenderSystem> g_renderSystem;

// Child modes: off / on (the attempt, drawing off or on), profile (off, with the phase profiler),
// load-off / load-on / load-window (the load figures).
int RunChild(const std::string& mode, const std::string& dir, int level) {
  const bool load = mode.rfind("load-", 0) == 0;
  const bool window = mode == "load-window";
  const bool render = mode == "on" || mode == "load-on";
  g_render = render;
  g_profileOn = mode == "profile";
  g_timer.load = load;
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
      auto has = [&](std::string_view key, std::string_view text, int64_t num) {
        for (size_t i = 0; i < n; ++i)
          if (f[i].key == key && (text.empty() ? f[i].i == num : f[i].s == text)) return true;
        return false;
      };
      if (g_timer.load) {
        FrameTimer& t = g_timer;
        if (type == "scene" && has("index", {}, 1)) {
          t.activationFrame = true;
          t.loadPhase = 1;
        } else if (type == "screen" && has("name", "play", 0) && (t.loadPhase == 1 || t.loadPhase == 3) &&
                   std::any_of(f, f + n, [](const EventField& e) { return e.key == "active" && e.b; })) {
          t.phaseEndsHere = true;  // this frame still counts in the phase
        } else if (type == "result" && t.loadPhase == 2) {
          t.loadPhase = 3;
        }
        return;
      }
      if (type == "scene") {
        for (size_t i = 0; i < n; ++i)
          if (f[i].key == "index" && f[i].i == 1) {
            g_timer.inAttempt = true;
            g_stepsAtStart = Engine::Get().fixedStepCount();
            if (g_profileOn) Engine::Get().profile = &g_profile;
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
    if (load)  // through the result screen to the next level's play screen (as the headless demo)
      s << "wait-event result\nwait 3\ntap btnExit\nwait-event coins\nwait 2\nif-shown btnAdClose\n"
           "tap-if btnAdClose\nend\nwait 3\n";
    else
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
  std::vector<std::string> args = {"flingbody", "--save-dir", save, "--script", script, "--seed", "7",
                                   "--frame-time", "0.0166666666666667"};
  if (!window) args.insert(args.begin() + 1, "--headless");
  std::vector<const char*> argv;
  for (auto& a : args) argv.push_back(a.c_str());
  g_timer.startMs = NowMs();
  int rc = App::Main(static_cast<int>(argv.size()), argv.data());
  if (load) {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    const FrameTimer& t = g_timer;
    std::printf("LOAD rc=%d first=%.3f activation=%.3f toPlay=%.3f levelChange=%.3f other=%.3f atlas=%zu raster=%zu "
                "pages=%d rss=%ld reached=%d area=%zu packed=%d/%d/%d/%d\n",
                rc, t.firstFrameMs, t.activationMs, t.toPlayMaxMs, t.levelChangeMaxMs, t.otherMaxMs, t.atlasBytes,
                t.rasterBytes, t.atlasPages, static_cast<long>(ru.ru_maxrss), t.loadPhase >= 4 ? 1 : 0, t.atlasArea,
                t.packed[0], t.packed[1], t.packed[2], t.packed[3]);
    return rc;
  }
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
    // The physics system against Box2D's own step: what the engine adds around the library.
    double physics = 0;
    for (int i = 0; i < g_profile.systemCount; ++i)
      if (std::strstr(g_profile.systemTypes[i], "PhysicsSystem")) physics += g_profile.systemSeconds[i];
    const double lib = g_profile.physicsLibrarySeconds, calls = g_profile.physicsDispatchSeconds;
    if (lib > 0) {
      std::printf("    physics system %.2f = Box2D's own step %.2f + contact callbacks %.2f + the engine's bookkeeping "
                  "%.2f\n",
                  physics * per, lib * per, calls * per, (physics - lib - calls) * per);
      std::printf("PHYSICS ratio=%.3f\n", physics / lib);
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
  double physicsRatio = 0;  // the physics system's time over Box2D's own step (profiled run)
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
    if (std::sscanf(line, "PHYSICS ratio=%lf", &r.physicsRatio) == 1) continue;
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

struct LoadResult {
  bool ok = false;
  int rc = -1, pages = 0, reached = 0;
  double first = 0, activation = 0, toPlay = 0, levelChange = 0, other = 0;
  size_t atlas = 0, area = 0, raster = 0;
  int packed[4] = {};
  long rssKb = 0;
};

LoadResult RunLoad(const char* self, const char* mode, int level) {
  LoadResult r;
  std::string cmd = std::string("\"") + self + "\" --child " + mode + " --level " + std::to_string(level) + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char line[1024];
  while (std::fgets(line, sizeof line, p)) {
    if (std::sscanf(line,
                    "LOAD rc=%d first=%lf activation=%lf toPlay=%lf levelChange=%lf other=%lf atlas=%zu raster=%zu "
                    "pages=%d rss=%ld reached=%d area=%zu packed=%d/%d/%d/%d",
                    &r.rc, &r.first, &r.activation, &r.toPlay, &r.levelChange, &r.other, &r.atlas, &r.raster, &r.pages,
                    &r.rssKb, &r.reached, &r.area, &r.packed[0], &r.packed[1], &r.packed[2], &r.packed[3]) == 16)
      r.ok = r.rc == 0 && r.reached == 1;
  }
  pclose(p);
  return r;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

// Each figure is the median over the runs, with the lowest and highest beside it.
int LoadFigures(const char* self, int level, int runs, bool window) {
  std::printf("level %d, %d runs each; milliseconds unless said (median, lowest..highest)\n", level, runs);
  bool allOk = true;
  for (const char* mode : {"load-off", window ? "load-window" : "load-on"}) {
    std::vector<LoadResult> all;
    for (int i = 0; i < runs; ++i) {
      LoadResult r = RunLoad(self, mode, level);
      if (!r.ok) {
        std::printf("%s: the run did not reach the next level's play screen (exit %d)\n", mode, r.rc);
        allOk = false;
        break;
      }
      all.push_back(r);
    }
    if (all.empty()) continue;
    auto row = [&](const char* name, const char* unit, auto value) {
      std::vector<double> v;
      for (const LoadResult& r : all) v.push_back(value(r));
      std::sort(v.begin(), v.end());
      std::printf("  %-62s %9.1f %s (%.1f..%.1f)\n", name, Median(v), unit, v.front(), v.back());
    };
    constexpr double kMB = 1024.0 * 1024.0;
    std::printf("%s\n", std::strcmp(mode, "load-off") == 0 ? "headless, not drawing (as the headless game runs)"
                         : window ? "in a window (the game's own window and renderer)"
                                  : "headless, drawing every frame at 1280x720 off-screen");
    row("start-up to the end of the first frame", "ms", [](const LoadResult& r) { return r.first; });
    row("the frame that activates the game scene", "ms", [](const LoadResult& r) { return r.activation; });
    row("longest frame, game scene activation to the play screen", "ms", [](const LoadResult& r) { return r.toPlay; });
    row("longest frame, result screen to the next level's play screen", "ms",
        [](const LoadResult& r) { return r.levelChange; });
    row("longest frame otherwise (after the first)", "ms", [](const LoadResult& r) { return r.other; });
    row("atlas pages (the most at once)", "  ", [](const LoadResult& r) { return double(r.pages); });
    row("atlas page bytes, wherever they live (the most at once)", "MB", [&](const LoadResult& r) { return r.area / kMB; });
    row("atlas page bytes in memory (the most at once)", "MB", [&](const LoadResult& r) { return r.atlas / kMB; });
    for (int l = 0; l < 4; ++l) {
      char name[64];
      std::snprintf(name, sizeof name, "sprites packed at detail level %d (%g px/unit)", l, Sprite::kLevelPpu[l]);
      row(name, "  ", [l](const LoadResult& r) { return double(r.packed[l]); });
    }
    row("sprite rasters kept beside the pages", "MB", [&](const LoadResult& r) { return r.raster / kMB; });
    row("peak resident memory", "MB", [](const LoadResult& r) { return r.rssKb / 1024.0; });
  }
  return allOk ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  int level = 0;
  bool trace = false;
  const char* child = nullptr;
  bool loadFigures = false, window = false;
  int runs = 5;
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
    } else if (std::strcmp(argv[i], "--load") == 0) {
      loadFigures = true;
    } else if (std::strcmp(argv[i], "--window") == 0) {
      window = true;
    } else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
      if (runs < 1 || runs > 100) {
        std::fprintf(stderr, "attempt_bench: --runs expects 1..100\n");
        return 2;
      }
    } else {
      std::fprintf(stderr, "usage: attempt_bench [--level N] [--ultimate] [--child MODE [--trace-allocs]] | --load "
                           "[--runs N] [--window]\n");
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
    int rc = RunChild(child, dir, level);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return rc;
  }
  if (loadFigures) return LoadFigures(argv[0], level, runs, window);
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
  Result profiled = RunMode(argv[0], "profile", level);
  std::printf("level %d%s\n", level, g_ultimate ? ", the ultimate used in flight" : "");
  show("rendering off", offRuns);
  show("software rendering 1280x720", onRuns);
  if (profiled.ok)
    std::printf("where the frame's time goes (one more run, rendering off, with the phase profiler on: real-time factor "
                "%.1f):\n%s",
                profiled.factor, profiled.breakdown.c_str());
  if (profiled.ok && profiled.physicsRatio > 0)
    std::printf("physics system / Box2D's own step: %.2f\n", profiled.physicsRatio);
  std::printf("real-time factor: %.1f\n", off.ok ? off.factor : 0.0);
  return off.ok && on.ok ? 0 : 1;
}
