#pragma once
// Internal: the frame-loop hook of the services. Results from worker threads are posted here and
// run on the main thread at the start of the next frame.
#include <functional>
#include <mutex>
#include <vector>

#include "engine/core/Engine.h"

namespace engine::detail {

class ServiceLoop : public EngineSystem {
 public:
  static ServiceLoop& Get();
  // Any thread: runs fn on the main thread at the next frame's start.
  void Post(std::function<void()> fn);
  void OnFrameBegin() override;
  void OnShutdown() override;
  int order() const override { return -50; }
  // Drops everything posted and not yet run.
  void Clear();

 private:
  std::mutex _mutex;
  std::vector<std::function<void()>> _queue;
  std::vector<std::function<void()>> _running;
};

// Per-service hooks, called by the loop in this order each frame and at shutdown.
void WebTick();
void AnalyticsTick(double now);
void WebShutdown();
void AnalyticsShutdown();

}  // namespace engine::detail
