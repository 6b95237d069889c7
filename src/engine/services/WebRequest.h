#pragma once
// A plain web request off the main thread, its result delivered on the main thread at the start
// of a later frame (never inside Get).
//
//   WebRequest::Get(url, 10, [](bool ok, int status, const std::string& body) { ... });
//
// ok: the transfer completed and the status is 200..399. status: the HTTP status, 0 when no
// answer came (refused, unreachable, time-out, rejected address). Only http and https addresses
// are requested; anything else fails without a request. Every request has a time-out: a value
// of 0 or less means the default of 30 s, and it is capped at 120 s. Bodies beyond 1 MiB fail.
// Redirects (at most 5) stay on http and https.
//
// Network mode (net.json in the save directory, or the environment):
//   {"mode": "real"}     libcurl (the default in a window; headless runs default to "online")
//   {"mode": "offline"}  every request fails with status 0, as without a connection
//   {"mode": "online"}   every http(s) request succeeds with "status" (200) and "body" ("")
//   "latencySeconds"     how long the offline and online answers take, in frame-loop real time
// FB_NET_OFFLINE=1 in the environment forces "offline" (headless tests on a machine without a
// connection). The file is read at each request.
#include <functional>
#include <string>
#include <string_view>

namespace engine {

class WebRequest {
 public:
  using Callback = std::function<void(bool ok, int status, const std::string& body)>;
  static void Get(std::string_view url, float timeoutSeconds, Callback callback);

  enum class Mode { Real, Offline, Online };
  struct Settings {
    Mode mode = Mode::Real;
    float latencySeconds = 0;
    int status = 200;
    std::string body;
  };
  // Replaces the settings (tests); Reset returns to net.json and the environment.
  static void SetSettings(const Settings& s);
  // Requests whose result has not been delivered yet.
  static int pendingCount();
  // Cancels running requests without calling them back (tests, shutdown).
  static void Reset();

  static constexpr float kDefaultTimeout = 30;
  static constexpr float kMaxTimeout = 120;
  static constexpr size_t kMaxBody = 1 << 20;
};

// True for an absolute http or https address with a host, made only of the characters an
// address may hold (no spaces, control characters, quotes, angle brackets or backslashes) and
// with well-formed percent escapes.
bool IsWebAddress(std::string_view url);

}  // namespace engine
