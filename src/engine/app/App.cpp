#include "engine/app/App.h"

#include <SDL.h>
#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
constexpr bool kInBrowser = true;  // a page's canvas: always a window, of the reference size
#else
constexpr bool kInBrowser = false;
#endif

#include <cctype>
#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "engine/app/EventPump.h"
#include "engine/app/Options.h"
#include "engine/anim/AnimatorController.h"
#include "engine/app/PhysicsDebugView.h"
#include "engine/audio/Audio.h"
#include "engine/automation/Automation.h"
#include "engine/automation/StoreDump.h"
#include "engine/core/Content.h"
#include "engine/core/Display.h"
#include "engine/core/Engine.h"
#include "engine/core/Events.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsBase.h"
#include "engine/services/AdOverlay.h"
#include "engine/services/Services.h"
#include "engine/store/Store.h"

namespace engine {
namespace {

std::vector<std::function<void(const AppContext&)>>& StartupHooks() {
  static std::vector<std::function<void(const AppContext&)>> hooks;
  return hooks;
}
std::vector<std::function<void()>>& ShutdownHooks() {
  static std::vector<std::function<void()>> hooks;
  return hooks;
}

bool DisplayAvailable() {
  if (kInBrowser) return true;
  const char* drv = std::getenv("SDL_VIDEODRIVER");
  if (drv && (std::string(drv) == "dummy" || std::string(drv) == "offscreen")) return false;
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

// The whole file; false when it cannot be read. A directory opens as a stream that reads as
// empty, so it is refused by name.
std::string ReadText(const std::string& path, bool& ok, std::string* why = nullptr) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    ok = false;
    if (why) *why = "it is a directory";
    return {};
  }
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  if (!ok) {
    if (why) *why = std::strerror(errno);
    return {};
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) {
    ok = false;
    if (why) *why = "read error";
  }
  return ss.str();
}

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool OpenStore(const std::filesystem::path& saveDir) {
  if (Store::OpenAll(saveDir)) return true;
  std::fprintf(stderr, "flingbody: %s\n", Store::OpenAllFailureText(saveDir).c_str());
  return false;
}

// --store-set / --store-dump: act on the save dir and exit.
int RunStoreTools(const Options& opt, const std::filesystem::path& saveDir) {
  if (!OpenStore(saveDir)) return 1;
  for (const auto& s : opt.storeSets) {
    switch (s.type) {
      case StoreAssignment::Type::Int: Store::Main().SetInt(s.key, s.i); break;
      case StoreAssignment::Type::Float: Store::Main().SetFloat(s.key, s.f); break;
      case StoreAssignment::Type::Text: Store::Main().SetString(s.key, s.text); break;
    }
  }
  int code = 0;
  if (opt.storeDump) {
    std::string text = StoreDumpText() + "\n";
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
      std::fprintf(stderr, "flingbody: cannot write the store dump: %s\n", std::strerror(errno ? errno : EIO));
      code = kScriptCannotWrite;
    }
  }
  Store::CloseAll();
  return code;
}

// Everything one run of the game holds from start-up to shut-down.
struct Run {
  Run(const Options& o, const AppConfig& c) : opt(o), config(c) {}
  const Options opt;  // copies: in the browser the run outlives Main
  const AppConfig config;
  std::filesystem::path saveDir;
  bool headless = false;
  bool demo = false;  // headless without a script: the demo, which reports as it goes
  bool haveScript = false;
  std::vector<ScriptCommand> commands;

  // What start-up brought up, so that shut-down takes down exactly that.
  bool storeOpen = false;
  bool sdlUp = false;
  bool audioUp = false;
  bool hooksRan = false;
  std::unique_ptr<Display> display;
  std::unique_ptr<ScriptRunner> runner;
  int reportListener = 0;
  int sceneCount = 0;
  int64_t frames = 0;
  Store::SaveState saveState = Store::SaveState::Saving;  // as last reported in the event log
};

// The "save" event: the store stopped getting writes to the disk, or got them all there again.
void ReportSaveState(Run& run) {
  const Store::SaveState now = Store::Main().saveState();
  if (now == run.saveState) return;
  run.saveState = now;
  EventLog::Emit("save", {{"state", now == Store::SaveState::Saving ? "saving" : "cannot_save"}});
}

// The script to play: --script FILE, else (headless) the shipped demo script, or for another start
// scene or without that file a short run of the scene. A usage error stops the run before anything
// starts. Returns an exit code, or -1 to go on.
int PrepareScript(Run& run) {
  const Options& opt = run.opt;
  std::string scriptText;
  if (run.haveScript) {
    bool ok = false;
    std::string why;
    scriptText = ReadText(opt.script, ok, &why);
    if (!ok) {
      std::fprintf(stderr, "flingbody: cannot read script %s: %s\n", opt.script.c_str(), why.c_str());
      return 2;
    }
  } else if (run.headless && opt.replay.empty()) {
    bool ok = false;
    if (opt.scene.empty()) scriptText = ReadText((Content::Root() / "demo" / "headless.script").string(), ok);
    if (!ok) scriptText = "wait 2\n";
    run.demo = true;
  }
  if (!scriptText.empty()) {
    try {
      run.commands = ParseScript(scriptText);
    } catch (const ScriptError& e) {
      std::fprintf(stderr, "flingbody: %s: %s\n", run.haveScript ? opt.script.c_str() : "demo script", e.what());
      return 2;
    }
  }
  return -1;
}

// The window or the off-screen target, then audio. Returns an exit code, or -1 to go on.
int OpenDisplayAndAudio(Run& run) {
  int videoFlags = run.headless ? 0 : SDL_INIT_VIDEO;
  if (SDL_Init(videoFlags | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    std::fprintf(stderr, "flingbody: SDL_Init failed: %s\n", SDL_GetError());
    return 1;
  }
  run.sdlUp = true;
  run.display = Display::Create();
  if (run.display) {
    DisplayConfig dc;
    dc.headless = run.headless;
    if (kInBrowser) {
      // The page's canvas has the reference size; the page scales it to the screen.
      dc.width = 1920;
      dc.height = 1080;
    }
    if (!run.display->Open(dc)) {
      std::fprintf(stderr, "flingbody: cannot open the %s\n", run.headless ? "off-screen target" : "window");
      run.display.reset();
      if (!run.headless) return 1;
    }
  }
  Display::SetCurrent(run.display.get());
  // Controllers only where a window takes the player's input (a headless run is scripted).
  if (!run.headless) OpenGameControllers();
  AudioSettings as;
  as.headless = run.headless;
  Audio::Init(as);
  run.audioUp = true;
  if (run.display)
    Automation::SetScreenshot([d = run.display.get()](const std::string& f) { return d->Screenshot(f); });
  Automation::SetJointCounter([] {
    int joints = 0;
    Object::ForEachObject(
        [&](GameObject* g) {
          joints += static_cast<int>(g->GetComponents<PhysicsJoint>().size());
          return true;
        },
        true);
    return joints;
  });
  return -1;
}

// Every piece of content the game can reach, loaded now: a damaged file fails the start with its
// message rather than stopping the game where it is first needed (the boot screen, mid-attempt).
// The templates, controllers and clips stay cached; the clips render beside the frame loop (a
// sound asked for before its clip is ready is skipped, a loop starts when it is), so nothing
// waits for the synthesiser.
// The templates and scenes are checked in order after the sounds and controllers: the workers
// that parse the templates start first thing (`listError` is what listing them threw), the
// boot scene checks what it loads, and the rest is checked a slice per frame while the boot
// screen runs (SceneManager finishes it before the game scene comes up; a damaged file then
// ends the run with exit 1 and its message).
bool LoadContent(const std::string& listError, std::future<void>& controllers) {
  // Sounds first: a template that names a broken one then fails on the recipe's own message.
  // Every recipe is parsed here; the clips render on worker threads while the boot screen runs
  // (in the browser build, in the frame loop a slice at a time).
  std::vector<std::string> errors = Audio::PreloadAll(/*background=*/true);
  if (!errors.empty()) {
    std::fprintf(stderr, "flingbody: %s\n", errors.front().c_str());
    return false;
  }
  try {
    controllers.get();  // loaded beside the main thread since start-up began: its first error
  } catch (const ContentError& e) {
    std::fprintf(stderr, "flingbody: %s\n", e.what());
    return false;
  }
  if (!listError.empty()) {
    std::fprintf(stderr, "flingbody: %s\n", listError.c_str());
    return false;
  }
  return true;
}

// The store opens beside the display, audio and content (in place in the browser build, which has
// no threads); its failure is reported first, as if it had opened before them.
struct StoreOpening {
  std::future<bool> opened;
  explicit StoreOpening(const std::filesystem::path& dir) {
#if defined(__EMSCRIPTEN__)
    constexpr auto policy = std::launch::deferred;
#else
    constexpr auto policy = std::launch::async;
#endif
    opened = std::async(policy, [dir] { return Store::OpenAll(dir); });
  }
  // Once: false (with the reason printed) when the store could not be opened.
  bool Wait(Run& run) {
    if (!opened.valid()) return run.storeOpen;
    run.storeOpen = opened.get();
    if (!run.storeOpen) std::fprintf(stderr, "flingbody: %s\n", Store::OpenAllFailureText(run.saveDir).c_str());
    return run.storeOpen;
  }
  ~StoreOpening() {
    if (opened.valid()) opened.wait();
  }
};

// The pieces beside the engine that the app wires in: the outside services (settings from the save
// dir, their frame hook, the advert overlay) and the physics debug view.
void WireModules(const Run& run) {
  Services::Configure(run.saveDir, run.headless);
  Services::Attach();
  AdOverlay::Create();
  StartPhysicsDebugView();
}

// The script runner, the demo's report and the event log's first events.
void StartAutomation(Run& run) {
  if (!run.commands.empty() || run.haveScript) {
    run.runner = std::make_unique<ScriptRunner>(std::move(run.commands));
    Engine::Get().AddSystem(run.runner.get());
  }
  if (run.demo) {
    run.reportListener = EventLog::AddListener([&run](std::string_view type, const EventField*, size_t, std::string_view line) {
      if (type == "scene") ++run.sceneCount;
      bool reported = type == "scene";
      for (const std::string& t : run.config.reportedEvents) reported = reported || t == type;
      if (reported) std::printf("  %.*s\n", static_cast<int>(line.size()), line.data());
    });
  }
  EventLog::Emit("boot", {{"headless", run.headless}, {"version", kVersion}});
  SceneManager::SetSceneActivatedHook([](int index, const std::string& name) {
    EventLog::Emit("scene", {{"index", index}, {"name", name}});
  });
  // A scene that fails at its switch ends the run: the game cannot go on without it.
  SceneManager::SetLoadFailedHook([](const std::string& message) {
    std::fprintf(stderr, "flingbody: %s\n", message.c_str());
    Engine::Get().Quit(1);
  });
}

// The boot scene, or the one --scene names.
bool LoadFirstScene(const Run& run) {
  try {
    int start = 0;
    if (!run.opt.scene.empty()) {
      start = -1;
      const auto& scenes = Content::Scenes();
      for (size_t i = 0; i < scenes.size(); ++i)
        if (EqualsIgnoreCase(scenes[i].name, run.opt.scene)) start = static_cast<int>(i);
      if (start < 0) throw ContentError("no scene named \"" + run.opt.scene + "\" in scenes/build.json");
    }
    SceneManager::LoadScene(start);
    return true;
  } catch (const ContentError& e) {
    std::fprintf(stderr, "flingbody: %s\n", e.what());
    return false;
  }
}

// Start-up, in order: the script (usage errors first), the event log and the seed, the store's
// opening, the controllers and the templates' parsing (beside the main thread), the display and audio, the store,
// the sounds and controllers, automation, the wired modules and the start-up hooks, the first
// scene (the rest of the content check runs beside the boot screen).
// Returns an exit code, or -1 when the loop may run.
int Startup(Run& run, const std::vector<std::function<void(const AppContext&)>>& hooks) {
  const Options& opt = run.opt;
  if (int code = PrepareScript(run); code >= 0) return code;
  if (!opt.events.empty() && !EventLog::Open(opt.events)) return 1;
  Random::InitState(opt.seed ? *opt.seed : (run.headless ? 1 : static_cast<uint64_t>(std::time(nullptr))));
  // What waits for nothing starts first: the store's opening, the animation controllers and clips
  // (their cache takes loads from any thread), and the templates' parsing.
  StoreOpening store(run.saveDir);
#if defined(__EMSCRIPTEN__)
  constexpr auto policy = std::launch::deferred;
#else
  constexpr auto policy = std::launch::async;
#endif
  std::future<void> controllers = std::async(policy, [] { AnimatorController::LoadAll(); });
  std::string listError;
  try {
    Content::BeginLoadAll();
  } catch (const ContentError& e) {
    listError = e.what();
  }
  int code = OpenDisplayAndAudio(run);
  if (!store.Wait(run)) return 1;
  if (code >= 0) return code;
  Store::Main().SetWriteListener([](std::string_view key) { EventLog::Emit("store", {{"key", key}}); });
  if (!LoadContent(listError, controllers)) return 1;

  AppContext ctx;
  ctx.headless = run.headless;
  ctx.demo = run.demo;
  ctx.scripted = run.haveScript;
  ctx.saveDir = run.saveDir;
  ctx.startScene = opt.scene;
  StartAutomation(run);
  WireModules(run);
  run.hooksRan = true;
  for (auto& h : hooks) h(ctx);
  if (!opt.replay.empty()) {
    std::string why = "this program has no replays";
    if (!run.config.replay || !run.config.replay(opt.replay, ctx, why)) {
      std::fprintf(stderr, "flingbody: --replay %s: %s\n", opt.replay.c_str(), why.c_str());
      return 2;
    }
  }
  if (!LoadFirstScene(run)) return 1;
  return -1;
}

// One pass of the frame loop: input, one frame, the event log, the picture. False once the game,
// the script or --max-frames has ended the run.
bool Frame(Run& run, double dt) {
  const Options& opt = run.opt;
  bool quit = false;
  PumpEvents(run.display.get(), quit);
  if (quit || Input::quitRequested()) {
    Engine::Get().Quit(0);
    return false;
  }
  // Where sound clips render in place (no threads: the browser build), a slice of them a frame,
  // from the boot screen's first frames on; a clip played before its turn renders when played.
  Audio::RenderInPlace(0.006);
  Engine::Get().RunFrame(dt);
  Input::EndFrame();
  ReportSaveState(run);
  EventLog::Flush();
  if (run.display) run.display->Present();
  ++run.frames;
  if (opt.maxFrames && run.frames >= *opt.maxFrames && !Engine::Get().quitRequested()) {
    bool cutShort = run.runner && !run.runner->finished();
    if (cutShort)
      std::fprintf(stderr, "flingbody: stopped after %lld frames, script not finished\n",
                   static_cast<long long>(run.frames));
    Engine::Get().Quit(cutShort ? kScriptTimeout : 0);
  }
  return !Engine::Get().quitRequested();
}

// The real seconds of the next frame: fixed with --frame-time or headless, else the clock's (a
// stall counts as a quarter of a second at most).
struct FrameClock {
  explicit FrameClock(const Run& run)
      : fixed(run.opt.frameTime ? *run.opt.frameTime : 1.0 / 60.0), real(!run.headless && !run.opt.frameTime) {}
  double Next() {
    if (!real) return fixed;
    if (double f = Engine::Get().fixedFrameSeconds; f > 0) {
      last = std::chrono::steady_clock::now();
      return f;
    }
    auto now = std::chrono::steady_clock::now();
    double dt = std::chrono::duration<double>(now - last).count();
    last = now;
    return dt > 0.25 ? 0.25 : dt;
  }
  double fixed;
  bool real;
  std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
};

// The desktop's frame loop, until the run ends. Returns the exit code.
int Loop(Run& run) {
  FrameClock clock(run);
  while (!Engine::Get().quitRequested()) {
    auto start = std::chrono::steady_clock::now();
    if (!Frame(run, clock.Next())) break;
    if (clock.real) {
      // Hold about 60 frames per second when the window does not wait for vsync (or longer, when
      // the game asks for it).
      double hold = std::max(1.0 / 60.0, Engine::Get().minFrameWallSeconds);
      double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (spent < hold) std::this_thread::sleep_for(std::chrono::duration<double>(hold - spent));
    }
  }
  return Engine::Get().exitCode();
}

int Shutdown(Run& run, int exitCode, const std::vector<std::function<void()>>& hooks);

#if defined(__EMSCRIPTEN__)
// In the browser the page's animation frames drive the loop (requestAnimationFrame: none while
// the tab is hidden, so the game waits there), and the run outlives Main, which returns at once.
struct BrowserRun {
  std::unique_ptr<Run> run;
  FrameClock clock;
};

void BrowserFrame(void* arg) {
  auto* b = static_cast<BrowserRun*>(arg);
  try {
    if (Frame(*b->run, b->clock.Next())) return;
  } catch (const std::exception& e) {
    // On the desktop this ends the program; here it would silently stop the page's loop.
    std::fprintf(stderr, "flingbody: the frame loop stopped: %s\n", e.what());
    Engine::Get().Quit(1);
  }
  emscripten_cancel_main_loop();
  int code = Engine::Get().exitCode();
  code = Shutdown(*b->run, code, ShutdownHooks());
  EM_ASM({ if (Module["fbExited"]) Module["fbExited"]($0); }, code);
  delete b;
}

void StartBrowserLoop(std::unique_ptr<Run> run) {
  auto* b = new BrowserRun{nullptr, FrameClock(*run)};
  b->run = std::move(run);
  emscripten_set_main_loop_arg(BrowserFrame, b, 0, 0);
}
#endif

// Takes down what start-up brought up, in reverse order.
// Returns the exit code, which a log that could not be written turns into a failure.
int Shutdown(Run& run, int exitCode, const std::vector<std::function<void()>>& hooks) {
  EventLog::Flush();
  if (!EventLog::WriteError().empty() && exitCode == 0) exitCode = kScriptCannotWrite;
  if (run.demo && run.hooksRan) {
    std::printf("headless run: %lld frames, %.2f real s, %.2f game s, %d scene(s) loaded, exit %d\n",
                static_cast<long long>(run.frames), Time::realtimeSinceStartup, Time::time, run.sceneCount, exitCode);
  }
  if (run.reportListener) EventLog::RemoveListener(run.reportListener);
  SceneManager::SetLoadFailedHook(nullptr);
  SceneManager::SetSceneActivatedHook(nullptr);
  if (run.hooksRan) {
    for (auto& h : hooks) h();
    Services::Shutdown();
  }
  if (run.runner) Engine::Get().RemoveSystem(run.runner.get());
  if (run.sdlUp) Engine::Get().Shutdown();
  if (!EventLog::Close()) {
    std::fprintf(stderr, "flingbody: the event log is incomplete: cannot write %s\n", EventLog::WriteError().c_str());
    if (exitCode == 0) exitCode = kScriptCannotWrite;
  }
  Display::SetCurrent(nullptr);
  if (run.display) run.display->Close();
  if (run.audioUp) Audio::Shutdown();
  if (run.storeOpen) Store::CloseAll();
  if (run.sdlUp) {
    CloseGameControllers();
    SDL_Quit();
  }
  return exitCode;
}

}  // namespace

void App::OnStartup(std::function<void(const AppContext&)> hook) { StartupHooks().push_back(std::move(hook)); }
void App::OnShutdown(std::function<void()> hook) { ShutdownHooks().push_back(std::move(hook)); }

int App::Main(int argc, const char* const* argv, const AppConfig& config) {
  Options opt;
  std::string error;
  if (!ParseOptions(argc, argv, opt, error)) {
    std::fprintf(stderr, "flingbody: %s\n%s", error.c_str(), UsageText());
    return 2;
  }
  if (opt.help) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  if (opt.version) {
    std::printf("flingbody %s\n", kVersion);
    return 0;
  }
  std::filesystem::path saveDir = opt.saveDir.empty() ? Store::DefaultSaveDir() : std::filesystem::path(opt.saveDir);
  if (!opt.storeSets.empty() || opt.storeDump) return RunStoreTools(opt, saveDir);

  auto owned = std::make_unique<Run>(opt, config);
  Run& run = *owned;
  run.saveDir = saveDir;
  run.haveScript = !opt.script.empty();
  run.headless = opt.headless;
  if (!run.headless && !DisplayAvailable()) {
    std::printf("flingbody: no display found; running headless\n");
    run.headless = true;
  }

  int exitCode = Startup(run, StartupHooks());
  if (exitCode < 0) {
#if defined(__EMSCRIPTEN__)
    StartBrowserLoop(std::move(owned));
    return 0;
#else
    exitCode = Loop(run);
#endif
  } else if (run.hooksRan) {
    Engine::Get().Quit(exitCode);  // the first scene failed: the game never ran
  }
  return Shutdown(run, exitCode, ShutdownHooks());
}

}  // namespace engine
