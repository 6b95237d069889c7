#include "engine/app/App.h"

#include <SDL.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/app/Options.h"
#include "engine/audio/Audio.h"
#include "engine/automation/Automation.h"
#include "engine/core/Content.h"
#include "engine/core/Display.h"
#include "engine/core/Engine.h"
#include "engine/core/Events.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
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
  const char* drv = std::getenv("SDL_VIDEODRIVER");
  if (drv && (std::string(drv) == "dummy" || std::string(drv) == "offscreen")) return false;
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

Key MapKey(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
  switch (k) {
    case SDLK_SPACE: return Key::Space;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_RETURN: return Key::Return;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    default: return Key::Unknown;
  }
}

void PumpEvents(Display* display, bool& quit) {
  SDL_Event e;
  auto toCanvas = [&](float x, float y) { return display ? display->WindowToCanvas({x, y}) : Vec2{x, y}; };
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: quit = true; break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
          Input::PushPointer({PointerEvent::Type::Down, toCanvas(e.button.x, e.button.y), 0});
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
          Input::PushPointer({PointerEvent::Type::Up, toCanvas(e.button.x, e.button.y), 0});
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID)
          Input::PushPointer({PointerEvent::Type::Move, toCanvas(e.motion.x, e.motion.y), 0});
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
      case SDL_FINGERMOTION: {
        // Touch coordinates are normalised to the window.
        int w = 1280, h = 720;
        if (SDL_Window* win = SDL_GetWindowFromID(e.tfinger.windowID)) SDL_GetWindowSize(win, &w, &h);
        Vec2 p = toCanvas(e.tfinger.x * static_cast<float>(w), e.tfinger.y * static_cast<float>(h));
        auto type = e.type == SDL_FINGERDOWN ? PointerEvent::Type::Down
                    : e.type == SDL_FINGERUP ? PointerEvent::Type::Up
                                             : PointerEvent::Type::Move;
        Input::PushPointer({type, p, 1 + static_cast<int>(e.tfinger.fingerId % 8)});
        break;
      }
      case SDL_KEYDOWN:
        if (!e.key.repeat) Input::PushKey(MapKey(e.key.keysym.sym), true);
        break;
      case SDL_KEYUP: Input::PushKey(MapKey(e.key.keysym.sym), false); break;
      default: break;
    }
  }
}

std::string ReadText(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// What a headless run without a script prints as it goes.
bool IsReportedEvent(std::string_view t) {
  return t == "scene" || t == "strike" || t == "attempt_end" || t == "result" || t == "coins" || t == "level";
}

}  // namespace

void App::OnStartup(std::function<void(const AppContext&)> hook) { StartupHooks().push_back(std::move(hook)); }
void App::OnShutdown(std::function<void()> hook) { ShutdownHooks().push_back(std::move(hook)); }

int App::Main(int argc, const char* const* argv) {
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

  // Store tools: act on the save dir and exit.
  if (!opt.storeSets.empty() || opt.storeDump) {
    if (!Store::OpenAll(saveDir)) {
      std::fprintf(stderr, "flingbody: cannot use the save directory %s\n", saveDir.string().c_str());
      return 1;
    }
    for (const auto& s : opt.storeSets) {
      switch (s.type) {
        case StoreAssignment::Type::Int: Store::Main().SetInt(s.key, s.i); break;
        case StoreAssignment::Type::Float: Store::Main().SetFloat(s.key, s.f); break;
        case StoreAssignment::Type::Text: Store::Main().SetString(s.key, s.text); break;
      }
    }
    if (opt.storeDump) std::printf("%s\n", Store::Main().Dump().dump().c_str());
    Store::CloseAll();
    return 0;
  }

  // A script is parsed up front: a usage error stops the run before anything starts.
  std::vector<ScriptCommand> commands;
  bool haveScript = !opt.script.empty();
  bool demo = false;
  std::string scriptText;
  bool headless = opt.headless;
  if (!headless && !DisplayAvailable()) {
    std::printf("flingbody: no display found; running headless\n");
    headless = true;
  }
  if (haveScript) {
    bool ok = false;
    scriptText = ReadText(opt.script, ok);
    if (!ok) {
      std::fprintf(stderr, "flingbody: cannot read script %s\n", opt.script.c_str());
      return 2;
    }
  } else if (headless) {
    // The headless demo: the shipped demo script (it plays the game), or, for another start
    // scene or without that file, a short run of the scene.
    bool ok = false;
    if (opt.scene.empty()) scriptText = ReadText((Content::Root() / "demo" / "headless.script").string(), ok);
    if (!ok) scriptText = "wait 2\n";
    demo = true;
  }
  if (!scriptText.empty()) {
    try {
      commands = ParseScript(scriptText);
    } catch (const ScriptError& e) {
      std::fprintf(stderr, "flingbody: %s: %s\n", haveScript ? opt.script.c_str() : "demo script", e.what());
      return 2;
    }
  }

  if (!opt.events.empty() && !EventLog::Open(opt.events)) return 1;
  Random::InitState(opt.seed ? *opt.seed : (headless ? 1 : static_cast<uint64_t>(std::time(nullptr))));

  if (!Store::OpenAll(saveDir)) {
    std::fprintf(stderr, "flingbody: cannot use the save directory %s\n", saveDir.string().c_str());
    return 1;
  }
  Store::Main().SetWriteListener([](std::string_view key) { EventLog::Emit("store", {{"key", key}}); });

  int videoFlags = headless ? 0 : SDL_INIT_VIDEO;
  if (SDL_Init(videoFlags | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    std::fprintf(stderr, "flingbody: SDL_Init failed: %s\n", SDL_GetError());
    return 1;
  }

  std::unique_ptr<Display> display = Display::Create();
  if (display) {
    DisplayConfig dc;
    dc.headless = headless;
    if (!display->Open(dc)) {
      std::fprintf(stderr, "flingbody: cannot open the %s\n", headless ? "off-screen target" : "window");
      display.reset();
      if (!headless) {
        SDL_Quit();
        return 1;
      }
    }
  }
  Display::SetCurrent(display.get());
  {
    AudioSettings as;
    as.headless = headless;
    Audio::Init(as);
    Audio::PreloadAll();  // renders every clip on worker threads; music would stall its first play
  }
  if (display) Automation::SetScreenshot([d = display.get()](const std::string& f) { return d->Screenshot(f); });

  AppContext ctx;
  ctx.headless = headless;
  ctx.demo = demo;
  ctx.scripted = haveScript;
  ctx.saveDir = saveDir;
  ctx.startScene = opt.scene;

  std::unique_ptr<ScriptRunner> runner;
  if (!commands.empty() || haveScript) {
    runner = std::make_unique<ScriptRunner>(std::move(commands));
    Engine::Get().AddSystem(runner.get());
  }
  int reportListener = 0;
  int sceneCount = 0;
  if (demo) {
    reportListener = EventLog::AddListener([&](std::string_view type, const EventField*, size_t, std::string_view line) {
      if (type == "scene") ++sceneCount;
      if (IsReportedEvent(type)) std::printf("  %.*s\n", static_cast<int>(line.size()), line.data());
    });
  }

  EventLog::Emit("boot", {{"headless", headless}, {"version", kVersion}});
  SceneManager::SetSceneActivatedHook([](int index, const std::string& name) {
    EventLog::Emit("scene", {{"index", index}, {"name", name}});
  });
  for (auto& h : StartupHooks()) h(ctx);

  int exitCode = 0;
  try {
    int start = 0;
    if (!opt.scene.empty()) {
      start = -1;
      const auto& scenes = Content::Scenes();
      for (size_t i = 0; i < scenes.size(); ++i)
        if (EqualsIgnoreCase(scenes[i].name, opt.scene))
          start = static_cast<int>(i);
      if (start < 0) throw ContentError("no scene named \"" + opt.scene + "\" in scenes/build.json");
    }
    SceneManager::LoadScene(start);
  } catch (const ContentError& e) {
    std::fprintf(stderr, "flingbody: %s\n", e.what());
    exitCode = 1;
    Engine::Get().Quit(1);
  }

  const double frameTime = opt.frameTime ? *opt.frameTime : 1.0 / 60.0;
  auto last = std::chrono::steady_clock::now();
  int64_t frames = 0;
  bool quit = false;
  while (!Engine::Get().quitRequested()) {
    PumpEvents(display.get(), quit);
    if (quit || Input::quitRequested()) {
      Engine::Get().Quit(0);
      break;
    }
    double dt = frameTime;
    if (!headless && !opt.frameTime) {
      auto now = std::chrono::steady_clock::now();
      dt = std::chrono::duration<double>(now - last).count();
      last = now;
      if (dt > 0.25) dt = 0.25;
    }
    Engine::Get().RunFrame(dt);
    Input::EndFrame();
    EventLog::Flush();
    if (display) display->Present();
    ++frames;
    if (opt.maxFrames && frames >= *opt.maxFrames && !Engine::Get().quitRequested()) {
      bool cutShort = runner && !runner->finished();
      if (cutShort) std::fprintf(stderr, "flingbody: stopped after %lld frames, script not finished\n",
                                 static_cast<long long>(frames));
      Engine::Get().Quit(cutShort ? kScriptTimeout : 0);
    }
    if (!headless && !opt.frameTime) {
      // Hold about 60 frames per second when the window does not wait for vsync.
      double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - last).count();
      if (spent < 1.0 / 60.0) std::this_thread::sleep_for(std::chrono::duration<double>(1.0 / 60.0 - spent));
    }
  }
  if (exitCode == 0) exitCode = Engine::Get().exitCode();

  if (demo) {
    std::printf("headless run: %lld frames, %.2f real s, %.2f game s, %d scene(s) loaded, exit %d\n",
                static_cast<long long>(frames), Time::realtimeSinceStartup, Time::time, sceneCount, exitCode);
    EventLog::RemoveListener(reportListener);
  }
  for (auto& h : ShutdownHooks()) h();
  if (runner) Engine::Get().RemoveSystem(runner.get());
  Engine::Get().Shutdown();
  EventLog::Close();
  Display::SetCurrent(nullptr);
  if (display) display->Close();
  Audio::Shutdown();
  Store::CloseAll();
  SDL_Quit();
  return exitCode;
}

}  // namespace engine
