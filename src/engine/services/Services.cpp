/*
 * Drives the services from the frame loop and holds the settings they share. At the start of a
 * frame the loop ticks the web requests, runs the functions posted from other threads, then ticks
 * analytics and adverts with one common time.
 */
#include "engine/services/Services.h"

#include "engine/core/Time.h"
#include "engine/services/AdService.h"
#include "engine/services/BuildSettings.h"
#include "engine/services/ServiceLoop.h"

namespace engine {
namespace {
std::filesystem::path g_saveDir;
bool g_headless = true;  // until the app says otherwise: tests never start outside programs

// The services join the frame loop when the program starts.
struct AutoAttach {
  AutoAttach() { Services::Attach(); }
} g_autoAttach;
}  // namespace

void Services::Configure(const std::filesystem::path& saveDir, bool headless) {
  g_saveDir = saveDir;
  g_headless = headless;
}
const std::filesystem::path& Services::saveDir() { return g_saveDir; }
bool Services::headless() { return g_headless; }

void Services::Attach() { Engine::Get().AddSystem(&detail::ServiceLoop::Get()); }

// The queue is cleared last: until WebShutdown has joined a transfer's thread, that thread can
// still post a result.
void Services::Shutdown() {
  detail::WebShutdown();
  detail::AnalyticsShutdown();
  AdService::Get().Reset();
  detail::ServiceLoop::Get().Clear();
}

std::string Services::StorePageUrl() { return detail::BuildStorePageUrl(); }
std::string Services::InternetCheckUrl() { return detail::BuildInternetCheckUrl(); }

namespace detail {

ServiceLoop& ServiceLoop::Get() {
  static ServiceLoop loop;
  return loop;
}

void ServiceLoop::Post(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(_mutex);
  _queue.push_back(std::move(fn));
}

void ServiceLoop::OnFrameBegin() {
  WebTick();
  {
    // The lock covers only the swap. A posted function may call Post itself, which takes the same
    // non-recursive mutex and would deadlock if it were still held.
    std::lock_guard<std::mutex> lock(_mutex);
    _running.swap(_queue);
  }
  // What these post runs next frame.
  for (auto& fn : _running) fn();
  _running.clear();
  double now = Time::unscaledTime;
  AnalyticsTick(now);
  AdService::Get().Tick(now);
}

void ServiceLoop::OnShutdown() { Services::Shutdown(); }

void ServiceLoop::Clear() {
  std::lock_guard<std::mutex> lock(_mutex);
  _queue.clear();
}

}  // namespace detail
}  // namespace engine
