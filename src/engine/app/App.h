#pragma once
// The program: command line, store tools, window or headless target, the frame loop and the
// automation script. Main runs start-up (script, event log, store, display and audio, the outside
// services, automation, the first scene), the frame loop, then shut-down in reverse. Tools that
// drive the real program (benchmarks) add their own pieces through the start-up and shutdown hooks.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace engine {

inline constexpr const char* kVersion = "0.1.0";

struct AppContext {
  bool headless = false;
  bool demo = false;      // headless run without a script: the demo
  bool scripted = false;  // --script given
  std::filesystem::path saveDir;
  std::string startScene;
};

// What the game gives the program: the app itself knows no game event or screen.
struct AppConfig {
  // Event types a headless demo run prints as they happen, besides "scene" (the app's own).
  std::vector<std::string> reportedEvents;
  // --replay CODE, called once the content is loaded and before the first scene: true when the
  // game has armed the replay, false with the refusal's message (exit 2, nothing played). Unset:
  // the program refuses every code.
  std::function<bool(const std::string& code, const AppContext& context, std::string& error)> replay;
};

class App {
 public:
  static int Main(int argc, const char* const* argv, const AppConfig& config = {});
  // Called after the store, display and event log are up, before the first scene loads.
  static void OnStartup(std::function<void(const AppContext&)> hook);
  static void OnShutdown(std::function<void()> hook);
};

}  // namespace engine
