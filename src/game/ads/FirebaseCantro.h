#pragma once
// The analytics driver: starts the service's readiness check at set-up and, once the service
// has reported itself available, sends named events with the one parameter "Count" = 1. Events
// sent before that are dropped.
//
// The readiness answer arrives on the service's own worker thread and only writes the flag,
// once; the main thread only reads it.
#include <atomic>
#include <memory>
#include <string>

#include "engine/core/Object.h"

class FirebaseCantro : public engine::Component {
 public:
  // True once the analytics service has reported itself available.
  bool done() const { return _done->load(std::memory_order_acquire); }

  void PostEventCustom(const std::string& name);

  void Awake() override;
  unsigned frameCalls() const override { return 0; }

 private:
  // Shared with the readiness callback, so a late answer never writes into a destroyed object.
  std::shared_ptr<std::atomic<bool>> _done = std::make_shared<std::atomic<bool>>(false);
  bool _checkStarted = false;
};
