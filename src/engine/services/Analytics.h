#pragma once
// The analytics service: an asynchronous readiness check, then named events with one named
// integer parameter, recorded locally as JSON Lines in analytics.log in the save directory:
//   {"event":"Playlevel3","param":"Count","value":1}
// Each recorded event is also an automation event "analytics" {name, value}.
//
// Readiness: CheckDependencies starts the check on a worker thread and its callback runs on THAT
// worker thread (as with the real service), so a caller keeps the result in an atomic flag. The
// check completes once the frame loop's real clock has passed checkSeconds: the main thread then
// releases the worker and waits (at most two seconds) for the callback to return, so the frame at
// which readiness arrives is the same in every run of a headless script. The result comes from
// analytics.json in the save directory: {"available": true, "checkSeconds": 0.5}.
//
// LogEvent records only after a check has reported the service available; before that (or when
// it reported unavailable) events are dropped and LogEvent returns false. Call LogEvent from the
// main thread.
#include <functional>
#include <string_view>

namespace engine {

struct AnalyticsSettings {
  bool available = true;
  float checkSeconds = 0.5f;
};

class Analytics {
 public:
  static Analytics& Get();

  // The callback receives true when the service is available; it runs on a worker thread.
  void CheckDependencies(std::function<void(bool available)> onChecked);
  // True once a check has reported the service available (any thread).
  bool IsReady() const;

  // Records one event; false when it was dropped (not ready, empty or overlong name).
  bool LogEvent(std::string_view name, std::string_view parameterName, int value);

  // Settings for the next check (tests); otherwise read from analytics.json at each check.
  void SetSettings(const AnalyticsSettings& s);
  // Stops a running check without calling it back and forgets readiness (tests, shutdown).
  void Reset();

 private:
  Analytics() = default;
};

}  // namespace engine
