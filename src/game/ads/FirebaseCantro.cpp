/*
 * Holds analytics events back until an asynchronous readiness answer arrives: Awake requests the
 * check once, the callback stores the result, and PostEventCustom reads it before logging.
 */
#include "game/ads/FirebaseCantro.h"

#include "engine/core/Registry.h"
#include "engine/services/Analytics.h"
#include "game/ads/AllInOne.h"

using namespace engine;

void FirebaseCantro::Awake() {
  if (_checkStarted) return;
  // A driver under a duplicate gate skips the check, so its events stay dropped.
  if (auto* gate = GetComponentInParent<AllInOne>(); gate && AllInOne::Instance && gate != AllInOne::Instance) return;
  _checkStarted = true;
  std::weak_ptr<std::atomic<bool>> flag = _done;
  // Runs on the service's worker thread.
  Analytics::Get().CheckDependencies([flag](bool available) {
    if (auto f = flag.lock()) f->store(available, std::memory_order_release);
  });
}

void FirebaseCantro::PostEventCustom(const std::string& name) {
  if (!done()) return;  // not ready yet: the event is lost
  Analytics::Get().LogEvent(name, "Count", 1);
}

FB_REGISTER_COMPONENT(FirebaseCantro) { t.Operation("PostEventCustom", &FirebaseCantro::PostEventCustom); }
