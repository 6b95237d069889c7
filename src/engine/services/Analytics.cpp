/*
 * Runs availability checks whose answer comes from a worker thread, and appends accepted events to
 * a log of bounded size. CheckDependencies queues a check whose worker sleeps until AnalyticsTick
 * finds it due and wakes it; a positive answer sets the flag that LogEvent tests first. No check
 * completes unless the tick keeps being called. The list of checks and the log file have no lock
 * and belong to the main thread; only the atomic flag and the fields under each check's mutex
 * cross threads.
 */
#include "engine/services/Analytics.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>
#include <vector>

#include "engine/core/Events.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/services/ServiceLoop.h"
#include "engine/services/Services.h"

namespace engine {
namespace {

constexpr const char* kSettingsFile = "analytics.json";
constexpr const char* kLogFile = "analytics.log";
constexpr size_t kMaxNameLength = 100;
// The log is kept under this size: a longer one becomes analytics.log.1 (replacing the last).
constexpr uintmax_t kMaxLogBytes = 1 << 20;

// Held by pointer because the worker keeps its address while the list grows and shrinks. The mutex
// guards the three flags; the other values are set before the worker starts.
struct Check {
  std::thread thread;
  double due = 0;
  bool available = true;
  std::function<void(bool)> callback;
  std::mutex mutex;
  std::condition_variable cv;
  bool released = false;
  bool cancelled = false;
  bool done = false;
};

struct State {
  std::vector<std::unique_ptr<Check>> checks;  // main thread only
  std::atomic<bool> ready{false};
  std::optional<AnalyticsSettings> overrideSettings;
  std::FILE* log = nullptr;
  uintmax_t logBytes = 0;
  bool logFailed = false;
  // A program that never shut the services down still ends cleanly.
  ~State() {
    for (auto& c : checks) {
      {
        std::lock_guard<std::mutex> lock(c->mutex);
        c->cancelled = true;
        c->cv.notify_all();
      }
      if (c->thread.joinable()) c->thread.join();
    }
    if (log) std::fclose(log);
  }
};

State& S() {
  static State s;
  return s;
}

// Cancelling wins over releasing: the callback is then skipped and done stays false. A release
// that comes before the wait is not lost, since the condition is tested first.
void Worker(Check* c) {
  std::unique_lock<std::mutex> lock(c->mutex);
  c->cv.wait(lock, [c] { return c->released || c->cancelled; });
  if (c->cancelled) return;
  // Set before the callback, so that readiness is already visible inside it. An unavailable answer
  // leaves an earlier positive one standing.
  if (c->available) S().ready.store(true);
  // The callback runs unlocked; otherwise the tick's timed wait could not take the mutex back and
  // return while a slow callback runs.
  lock.unlock();
  if (c->callback) c->callback(c->available);
  lock.lock();
  c->done = true;
  c->cv.notify_all();
}

AnalyticsSettings ReadSettings() {
  AnalyticsSettings s;
  if (Services::saveDir().empty()) return s;
  auto file = Services::saveDir() / kSettingsFile;
  std::ifstream in(file, std::ios::binary);
  if (!in) return s;
  try {
    auto root = nlohmann::json::parse(in);
    if (!root.is_object()) throw std::runtime_error("must hold a JSON object");
    for (auto& [k, v] : root.items()) {
      if (k == "available") {
        if (!v.is_boolean()) throw std::runtime_error("field \"available\": must be true or false");
        s.available = v.get<bool>();
      } else if (k == "checkSeconds") {
        if (!v.is_number() || !(v.get<double>() >= 0 && v.get<double>() <= 3600))
          throw std::runtime_error("field \"checkSeconds\": must be a number between 0 and 3600");
        s.checkSeconds = v.get<float>();
      } else {
        throw std::runtime_error("field \"" + k + "\": unknown setting");
      }
    }
  } catch (const std::exception& e) {
    Log::Warning("analytics: " + file.string() + ": " + e.what() + "; using the default settings");
    // Fresh defaults, not s, which may be half filled: {"available": false, "checkSeconds": -1}
    // gives available = true.
    return AnalyticsSettings{};
  }
  return s;
}

void Release(Check& c, bool cancel) {
  std::unique_lock<std::mutex> lock(c.mutex);
  if (cancel)
    c.cancelled = true;
  else
    c.released = true;
  c.cv.notify_all();
}

}  // namespace

Analytics& Analytics::Get() {
  static Analytics a;
  return a;
}

void Analytics::CheckDependencies(std::function<void(bool available)> onChecked) {
  AnalyticsSettings s = S().overrideSettings ? *S().overrideSettings : ReadSettings();
  auto c = std::make_unique<Check>();
  c->due = Time::unscaledTime + s.checkSeconds;
  c->available = s.available;
  c->callback = std::move(onChecked);
#if !defined(__EMSCRIPTEN__)
  // The real service answers on a thread of its own; the browser build has none, and the frame
  // loop answers in its place (AnalyticsTick).
  c->thread = std::thread(Worker, c.get());
#endif
  S().checks.push_back(std::move(c));
}

bool Analytics::IsReady() const { return S().ready.load(); }

bool Analytics::LogEvent(std::string_view name, std::string_view parameterName, int value) {
  if (!S().ready.load()) return false;
  if (name.empty() || name.size() > kMaxNameLength || parameterName.size() > kMaxNameLength) {
    Log::Warning("analytics: an event with an empty or overlong name was dropped");
    return false;
  }
  State& st = S();
  // Closing here makes the block below reopen the file, find it at the limit and rename it. The
  // line that crosses the limit thus stays in the old file.
  if (st.log && st.logBytes >= kMaxLogBytes) {
    std::fclose(st.log);
    st.log = nullptr;
  }
  if (!st.log && !st.logFailed && !Services::saveDir().empty()) {
    auto path = Services::saveDir() / kLogFile;
    std::error_code ec;
    uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size >= kMaxLogBytes) {
      auto old = path;
      old += ".1";
      std::filesystem::rename(path, old, ec);
      size = 0;
    }
    // For a file that does not exist yet, ec is set and size is meaningless, so the count starts
    // at 0.
    st.logBytes = ec ? 0 : size;
    st.log = std::fopen(path.string().c_str(), "ab");
    if (!st.log) {
      // Stops a new attempt and a new warning at each event; AnalyticsShutdown clears it.
      st.logFailed = true;
      Log::Warning("analytics: cannot write " + path.string() + "; events are not kept");
    }
  }
  if (st.log) {
    nlohmann::ordered_json j;
    j["event"] = std::string(name);
    j["param"] = std::string(parameterName);
    j["value"] = value;
    // Invalid UTF-8 in a name is replaced, where the default handler would throw.
    std::string line = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), st.log);
    std::fflush(st.log);
    st.logBytes += line.size();
  }
  EventLog::Emit("analytics", {{"name", name}, {"value", value}});
  return true;
}

void Analytics::SetSettings(const AnalyticsSettings& s) { S().overrideSettings = s; }

void Analytics::Reset() {
  detail::AnalyticsShutdown();
  S().overrideSettings.reset();
}

namespace detail {

void AnalyticsTick(double now) {
  auto& checks = S().checks;
  for (size_t i = 0; i < checks.size();) {
    Check& c = *checks[i];
    if (!c.released && now + 1e-9 >= c.due) {
      Release(c, false);
      // With no thread, the worker's body runs here; released is already set, so it does not
      // block.
      if (!c.thread.joinable()) Worker(&c);
      // Wait for the callback so that readiness lands in this frame in every run.
      std::unique_lock<std::mutex> lock(c.mutex);
      // After a timeout the check stays listed, and later frames only look at done without waiting
      // again.
      c.cv.wait_for(lock, std::chrono::seconds(2), [&c] { return c.done; });
    }
    bool finished;
    {
      // The lock must end before the erase below destroys its mutex.
      std::lock_guard<std::mutex> lock(c.mutex);
      finished = c.done;
    }
    if (finished) {
      if (c.thread.joinable()) c.thread.join();
      checks.erase(checks.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

void AnalyticsShutdown() {
  State& st = S();
  for (auto& c : st.checks) {
    Release(*c, true);
    if (c->thread.joinable()) c->thread.join();
  }
  st.checks.clear();
  // Cleared after the joins, because a worker already released could still set it.
  st.ready.store(false);
  if (st.log) std::fclose(st.log);
  st.log = nullptr;
  st.logFailed = false;
}

}  // namespace detail
}  // namespace engine
