/*
 * Carries out web requests and answers them on the main thread. Get puts a Job on the list and
 * either gives it a due time (bad address, offline or online mode) or starts a transfer. WebTick
 * delivers the timed jobs; a finished transfer posts Deliver to the service loop instead. Both
 * ways end in Deliver, which calls back only while the job is still on the list, so emptying the
 * list is enough to silence late results. Native builds transfer with libcurl on one thread per
 * request, browser builds with fetch.
 */
#include "engine/services/WebRequest.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>

#include <unordered_map>
#else
#include <curl/curl.h>
#endif

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/services/ServiceLoop.h"
#include "engine/services/Services.h"

namespace engine {
namespace {

constexpr const char* kSettingsFile = "net.json";

// One request. The main thread fills in address, time-out and callback before the transfer starts;
// the transfer then writes status, ok and body until it posts the result. Both sides use cancel in
// the meantime, hence the atomic.
struct Job {
  std::string url;
  long timeoutMs = 0;
  WebRequest::Callback callback;
  std::atomic<bool> cancel{false};
  std::thread thread;
  double due = 0;  // answers without a transfer: delivered once the clock reaches it
  // Grows with each Get, so WebTick can tell waiting requests from those its callbacks start.
  uint64_t serial = 0;
  bool ok = false;
  int status = 0;
  std::string body;
};

struct State {
  std::vector<std::shared_ptr<Job>> jobs;  // main thread only; transfers and timed answers
  std::optional<WebRequest::Settings> overrideSettings;
  uint64_t serial = 0;
  // A program that never shut the services down still ends cleanly.
  ~State() {
    // The whole list is flagged before the first join, so the transfers wind down together instead
    // of one after another.
    for (auto& j : jobs) j->cancel.store(true);
    for (auto& j : jobs)
      if (j->thread.joinable()) j->thread.join();
  }
};

State& S() {
  static State s;
  return s;
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool AllowedChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '-':
    case '.':
    case '_':
    case '~':  // unreserved
    case ':':
    case '/':
    case '?':
    case '#':
    case '[':
    case ']':
    case '@':  // general delimiters
    case '!':
    case '$':
    case '&':
    case '(':
    case ')':
    case '*':
    case '+':  // sub-delimiters
    case ',':
    case ';':
    case '=':
    case '%':  // (no quote)
      return true;
    default:
      return false;
  }
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

// Ends a job on the main thread. It leaves the list before the callback runs, so the callback can
// start requests or call Reset without meeting its own job there.
void Deliver(const std::shared_ptr<Job>& job) {
  auto& jobs = S().jobs;
  auto it = std::find(jobs.begin(), jobs.end(), job);
  if (it == jobs.end()) return;  // cancelled
  jobs.erase(it);
  // The worker posts as its last step, so this wait is short. Destroying a std::thread that is
  // still joinable would end the program.
  if (job->thread.joinable()) job->thread.join();
  if (job->callback) job->callback(job->ok, job->status, job->body);
}

#if defined(__EMSCRIPTEN__)
// In the browser: the browser's own fetch, with the same time-out. Its answer comes back
// between frames (fb_web_fetch_done) and never blocks one. An address of another origin that
// sends no CORS headers answers opaquely: the browser reached it, so it counts as status 200
// with an empty body (enough for the internet check); no answer at all is status 0.
EM_JS(int, fb_url_has_host, (const char* url), {
  try {
    var u = new URL(UTF8ToString(url));
    return (u.protocol === "http:" || u.protocol === "https:") && u.hostname.length > 0 ? 1 : 0;
  } catch (e) {
    return 0;
  }
});

// Tries a CORS fetch first and, if that fails for a reason other than the time-out, a no-cors one,
// which can still show that the address answers. Success and failure both go through done to
// fb_web_fetch_done.
EM_JS(void, fb_web_fetch, (int id, const char* url, int timeoutMs, int maxBody), {
  var address = UTF8ToString(url);
  var done = function(status, bytes) {
    var n = bytes ? bytes.length : 0;
    // The bytes are copied into the program's memory for this one call and freed after it, so the
    // receiver has to take its own copy.
    var p = n ? _malloc(n) : 0;
    if (n) HEAPU8.set(bytes, p);
    _fb_web_fetch_done(id, status, p, n);
    if (p) _free(p);
  };
  var attempt = function(mode) {
    var abort = new AbortController();
    var timer = setTimeout(function() { abort.abort(); }, timeoutMs);
    return fetch(address, {mode: mode, cache: "no-store", redirect: "follow", signal: abort.signal})
      .then(function(r) {
        if (r.type === "opaque") return [200, null];
        return r.arrayBuffer().then(function(b) {
          // A body over the limit is dropped and reported as status 0: 1048576 bytes pass, 1048577
          // fail.
          return [b.byteLength > maxBody ? 0 : r.status, new Uint8Array(b.byteLength > maxBody ? 0 : b)];
        });
      })
      .finally(function() { clearTimeout(timer); });
  };
  attempt("cors")
    .catch(function(e) {
      // An abort means the timer fired, so there is no second attempt.
      if (e && e.name === "AbortError") throw e;
      return attempt("no-cors");
    })
    .then(function(r) { done(r[0], r[1]); }, function() { done(0, null); });
});

// Transfers the browser has not answered yet. The script side knows only the number; this map
// keeps the job alive until the answer arrives.
std::unordered_map<int, std::shared_ptr<Job>>& InFlight() {
  static std::unordered_map<int, std::shared_ptr<Job>> m;
  return m;
}

bool HasHost(const std::string& url) { return fb_url_has_host(url.c_str()) != 0; }

void StartTransfer(const std::shared_ptr<Job>& job) {
  static int nextId = 0;
  int id = ++nextId;
  InFlight()[id] = job;
  fb_web_fetch(id, job->url.c_str(), static_cast<int>(job->timeoutMs), static_cast<int>(WebRequest::kMaxBody));
}

}  // namespace
}  // namespace engine

extern "C" EMSCRIPTEN_KEEPALIVE void fb_web_fetch_done(int id, int status, const char* body, int size) {
  using namespace engine;
  auto it = InFlight().find(id);
  if (it == InFlight().end()) return;
  std::shared_ptr<Job> job = it->second;
  InFlight().erase(it);
  job->status = status;
  job->ok = status >= 200 && status < 400;
  if (job->ok && body) job->body.assign(body, static_cast<size_t>(size));
  if (job->cancel.load()) return;
  detail::ServiceLoop::Get().Post([job] { Deliver(job); });
}

namespace engine {
namespace {
#else
// StartTransfer calls this before it creates a thread, so libcurl's global state is ready when the
// first worker uses it.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* job = static_cast<Job*>(user);
  size_t n = size * count;
  // libcurl takes any return value other than n as a write error. Checking before the append keeps
  // the body from ever growing past kMaxBody.
  if (job->body.size() + n > WebRequest::kMaxBody) return 0;  // aborts the transfer
  job->body.append(data, n);
  return n;
}

// libcurl calls this repeatedly during a transfer and aborts on a non-zero result. That is how
// setting cancel makes a worker finish early, so that joining it does not last until the time-out.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Job*>(user)->cancel.load() ? 1 : 0;
}

// Runs on the job's own thread and blocks until the transfer ends. If no handle can be made, the
// job keeps its initial values and is delivered as a failure with status 0.
void Transfer(const std::shared_ptr<Job>& job) {
  CURL* curl = curl_easy_init();
  if (curl) {
    curl_easy_setopt(curl, CURLOPT_URL, job->url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, job->timeoutMs);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, job->timeoutMs);
    // Otherwise libcurl may use signals for time-outs, which does not work in a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Flingbody");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, job.get());
    // Progress is called only while this option is 0.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, job.get());
    CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    job->status = static_cast<int>(status);
    job->ok = rc == CURLE_OK && status >= 200 && status < 400;
    // A failed transfer can still have a response code: a 200 answer whose body WriteBody stopped
    // ends with ok false, status 200 and an empty body. The three errors below count as no answer
    // at all.
    if (rc != CURLE_OK) {
      job->body.clear();
      if (rc == CURLE_OPERATION_TIMEDOUT || rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST)
        job->status = 0;
    }
    curl_easy_cleanup(curl);
  }
  // The main thread has already taken a cancelled job off the list, so there is nobody to tell.
  if (job->cancel.load()) return;
  detail::ServiceLoop::Get().Post([job] { Deliver(job); });
}

// The transfer library has the last word on the form and the host.
bool HasHost(const std::string& url) {
  CURLU* u = curl_url();
  if (!u) return false;
  // With flags 0 libcurl refuses an address without a scheme instead of guessing one.
  bool ok = curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
  if (ok) {
    char* host = nullptr;
    ok = curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK && host && *host;
    curl_free(host);
  }
  curl_url_cleanup(u);
  return ok;
}

// A transfer on its own thread; its result reaches the frame loop through the service loop.
void StartTransfer(const std::shared_ptr<Job>& job) {
  GlobalInit();
  job->thread = std::thread(Transfer, job);
}

#endif  // __EMSCRIPTEN__

// Order of precedence: SetSettings, then FB_NET_OFFLINE, then net.json, then the defaults.
WebRequest::Settings ReadSettings() {
  if (S().overrideSettings) return *S().overrideSettings;
  WebRequest::Settings s;
  // Headless runs are tests, demos and benchmarks: they never reach out to the network unless
  // net.json asks for "real"; the internet check then simply succeeds.
  if (Services::headless()) s.mode = WebRequest::Mode::Online;
  if (const char* off = std::getenv("FB_NET_OFFLINE"); off && std::string_view(off) == "1") {
    s.mode = WebRequest::Mode::Offline;
    return s;
  }
  if (Services::saveDir().empty()) return s;
  auto file = Services::saveDir() / kSettingsFile;
  std::ifstream in(file, std::ios::binary);
  if (!in) return s;
  try {
    auto root = nlohmann::json::parse(in);
    if (!root.is_object()) throw std::runtime_error("must hold a JSON object");
    for (auto& [k, v] : root.items()) {
      if (k == "mode") {
        std::string m = v.is_string() ? v.get<std::string>() : "";
        if (m == "real")
          s.mode = WebRequest::Mode::Real;
        else if (m == "offline")
          s.mode = WebRequest::Mode::Offline;
        else if (m == "online")
          s.mode = WebRequest::Mode::Online;
        else
          throw std::runtime_error("field \"mode\": must be \"real\", \"offline\" or \"online\"");
      } else if (k == "latencySeconds") {
        if (!v.is_number() || !(v.get<double>() >= 0 && v.get<double>() <= 3600))
          throw std::runtime_error("field \"latencySeconds\": must be a number between 0 and 3600");
        s.latencySeconds = v.get<float>();
      } else if (k == "status") {
        if (!v.is_number_integer() || v.get<int64_t>() < 100 || v.get<int64_t>() > 599)
          throw std::runtime_error("field \"status\": must be an HTTP status between 100 and 599");
        s.status = v.get<int>();
      } else if (k == "body") {
        if (!v.is_string()) throw std::runtime_error("field \"body\": must be text");
        s.body = v.get<std::string>();
      } else {
        throw std::runtime_error("field \"" + k + "\": unknown setting");
      }
    }
  } catch (const std::exception& e) {
    // One bad field discards the whole file, including fields already read: with "mode" offline
    // and "status" 999 the request runs in the default mode, not offline.
    WebRequest::Settings fallback;
    if (Services::headless()) fallback.mode = WebRequest::Mode::Online;
    Log::Warning("web request: " + file.string() + ": " + e.what() + "; using the defaults");
    return fallback;
  }
  return s;
}

}  // namespace

bool IsWebAddress(std::string_view url) {
  if (url.empty() || url.size() > 2048) return false;
  for (size_t i = 0; i < url.size(); ++i) {
    if (!AllowedChar(url[i])) return false;
    // Both digits must lie inside the address: "%41" at the very end passes, "%4" does not.
    if (url[i] == '%' && !(i + 2 < url.size() && IsHex(url[i + 1]) && IsHex(url[i + 2]))) return false;
  }
  std::string_view rest;
  if (StartsWithNoCase(url, "http://"))
    rest = url.substr(7);
  else if (StartsWithNoCase(url, "https://"))
    rest = url.substr(8);
  else
    return false;
  if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#') return false;
  return HasHost(std::string(url));
}

void WebRequest::Get(std::string_view url, float timeoutSeconds, Callback callback) {
  auto job = std::make_shared<Job>();
  job->url = url;
  job->callback = std::move(callback);
  job->serial = ++S().serial;
  float t = timeoutSeconds > 0 ? std::min(timeoutSeconds, kMaxTimeout) : kDefaultTimeout;
  // 500 s is capped to 120000 ms. 0.0005 s would truncate to 0, which libcurl reads as no
  // time-out, so the least is 1 ms.
  job->timeoutMs = std::max(1L, static_cast<long>(t * 1000.f));
  // Listed before the outcome is known, so that rejected addresses and timed answers also count as
  // pending and are called back from a later frame.
  S().jobs.push_back(job);
  if (!IsWebAddress(url)) {
    // Fails without a request, at the next frame.
    job->due = Time::unscaledTime;
    return;
  }
  Settings s = ReadSettings();
  if (s.mode != Mode::Real) {
    // With a latency of 0.5 and a clock at 10.0, the answer comes in the first frame that starts
    // at 10.5 or later.
    job->due = Time::unscaledTime + s.latencySeconds;
    if (s.mode == Mode::Online) {
      // The configured status decides ok as a real one would: 404 gives ok false, with status and
      // body still passed on.
      job->status = s.status;
      job->ok = s.status >= 200 && s.status < 400;
      job->body = s.body;
    }
    return;
  }
  // A negative due time keeps WebTick away from the job.
  job->due = -1;  // delivered when the transfer ends
  StartTransfer(job);
}

void WebRequest::SetSettings(const Settings& s) { S().overrideSettings = s; }

int WebRequest::pendingCount() { return static_cast<int>(S().jobs.size()); }

void WebRequest::Reset() {
  detail::WebShutdown();
  S().overrideSettings.reset();
}

namespace detail {

void WebTick() {
  auto& jobs = S().jobs;
  if (jobs.empty()) return;
  const double now = Time::unscaledTime;
  // Requests started by the callbacks wait for the next frame.
  const uint64_t last = S().serial;
  // After a delivery i stays where it is, because the next job has moved into that place. The size
  // is read anew each time, since a callback may add jobs or empty the list.
  for (size_t i = 0; i < jobs.size();) {
    if (jobs[i]->serial <= last && jobs[i]->due >= 0 && now + 1e-9 >= jobs[i]->due) {
      // Deliver takes a reference and erases the list's entry, so it needs this copy rather than
      // jobs[i] itself.
      std::shared_ptr<Job> j = jobs[i];
      Deliver(j);  // removes it from the list
    } else {
      ++i;
    }
  }
}

void WebShutdown() {
  // Once the list is empty, a Deliver that was already posted finds no job and does nothing.
  auto jobs = std::move(S().jobs);
  S().jobs.clear();
  for (auto& j : jobs) j->cancel.store(true);
  for (auto& j : jobs)
    if (j->thread.joinable()) j->thread.join();
}

}  // namespace detail
}  // namespace engine
