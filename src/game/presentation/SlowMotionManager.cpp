/*
 * Lowers the global time scale briefly on hits, or for as long as CarSlow holds it. Hits during a
 * hold are ignored, and both requests are dropped while paused. The hook set in Awake reports the
 * scale to resume with.
 */
#include "game/presentation/SlowMotionManager.h"

#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "game/flow/BadLogic.h"

using namespace engine;

void SlowMotionManager::_SlowOnHit() {
  if (bCarSlow || BadLogic::pause) return;
  countSlowOnHit += 1;
  Time::timeScale = timeSacleOnHit;
  // Later hits only raise the count; the running window notices them.
  if (slowOnHit) return;
  slowOnHit = true;
  countSlowOnHitLate = countSlowOnHit;
  StartTask(IeWindow());
}

Task SlowMotionManager::IeWindow() {
  for (;;) {
    co_await WaitRealSeconds(realtimeCDOnHit);
    // Equal counts mean no hit came during the wait. With a 0.5 second window, hits at 0 and 0.3
    // extend the slowdown at 0.5, and it ends at 1.0.
    if (countSlowOnHitLate == countSlowOnHit) {
      countSlowOnHit = 0;
      countSlowOnHitLate = 0;
      slowOnHit = false;
      if (!BadLogic::pause) Time::timeScale = timeScale;
      co_return;
    }
    countSlowOnHitLate = countSlowOnHit;
  }
}

void SlowMotionManager::CarSlow(bool b, float timeS) {
  if (BadLogic::pause) return;
  bCarSlow = b;
  _heldScale = timeS;
  StopAllTasks();
  // The stopped window can no longer clear this flag, so it is set here; false lets the next hit
  // open a new window.
  slowOnHit = b;
  Time::timeScale = timeS;
}

float SlowMotionManager::ResumeTimeScale() const { return bCarSlow ? _heldScale : 1.f; }

void SlowMotionManager::ResetScene() {
  StopAllTasks();
  bCarSlow = false;
  Time::timeScale = 1;
  slowOnHit = false;
}

void SlowMotionManager::Update() {
  // The physics step shrinks with the time scale: 0.5 gives 0.01.
  if (!BadLogic::pause) Time::fixedDeltaTime = Time::timeScale * 0.02f;
}

void SlowMotionManager::Awake() {
  if (!Instance) Instance = this;
  if (Instance == this) BadLogic::resumeTimeScale = [] { return Instance ? Instance->ResumeTimeScale() : 1.f; };
}

void SlowMotionManager::OnDestroy() {
  if (Instance != this) return;
  Instance = nullptr;
  BadLogic::resumeTimeScale = nullptr;
}

FB_REGISTER_COMPONENT(SlowMotionManager) {
  t.Field("realtimeCDOnHit", &SlowMotionManager::realtimeCDOnHit);
  t.Field("timeSacleOnHit", &SlowMotionManager::timeSacleOnHit);
  t.Field("timeScale", &SlowMotionManager::timeScale);
  t.Operation("_SlowOnHit", &SlowMotionManager::_SlowOnHit);
  t.Operation("ResetScene", &SlowMotionManager::ResetScene);
}
