#pragma once
// The program: command line, store tools, window or headless target, the frame loop and the
// automation script. Modules and the game hook in at start-up and shutdown.
#include <filesystem>
#include <functional>
#include <string>

namespace engine {

inline constexpr const char* kVersion = "0.1.0";

struct AppContext {
  bool headless = false;
  bool demo = false;      // headless run without a script: the demo
  bool scripted = false;  // --script given
  std::filesystem::path saveDir;
  std::string startScene;
};

class App {
 public:
  static int Main(int argc, const char* const* argv);
  // Called after the store, display and event log are up, before the first scene loads.
  static void OnStartup(std::function<void(const AppContext&)> hook);
  static void OnShutdown(std::function<void()> hook);
};

}  // namespace engine
