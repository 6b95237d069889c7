#pragma once
// The outside services beside the engine: the advert mediation stand-in (AdService.h), the
// analytics service (Analytics.h), web requests (WebRequest.h) and opening addresses
// (ExternalUrl.h). This header holds what they share: where their settings and logs live, the
// build settings, and the frame-loop hook that delivers their results on the main thread.
//
// The app configures the services at start-up with the save directory (settings files ads.json,
// analytics.json and net.json are read from there; analytics.log is written there). Tests call
// Configure themselves.
#include <filesystem>
#include <string>

namespace engine {

class Services {
 public:
  // Save directory for settings and logs; headless runs never start outside programs. Until
  // this is called the services have no save directory (defaults, no log file) and act headless.
  static void Configure(const std::filesystem::path& saveDir, bool headless);
  static const std::filesystem::path& saveDir();
  static bool headless();

  // Hooks the services into the frame loop (done at program start; again after an engine
  // shutdown). Must not be called from inside a frame phase.
  static void Attach();
  // Stops worker threads, drops pending results and returns every service to its initial state.
  static void Shutdown();

  // Build settings (CMake cache variables).
  static std::string StorePageUrl();
  static std::string InternetCheckUrl();
};

}  // namespace engine
