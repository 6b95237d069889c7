/*
 * Writes the global time scale on every unpaused frame: 2 at first, 0.001 once startSlow has
 * locked it, and 0.002 after the scheduled task raises slow.
 */
#include "game/presentation/SlowMotionIntro.h"

#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "game/flow/BadLogic.h"
#include "game/flow/TaskUtil.h"
#include "game/presentation/PanelAnimator.h"

using namespace engine;

void SlowMotionIntro::Start() {
  Instance = this;
  slow = false;
}

void SlowMotionIntro::Update() {
  if (BadLogic::pause) return;
  // slow is tested first because locked is still true when it is raised.
  Time::timeScale = slow ? 0.002f : (locked ? 0.001f : 2.f);
  Time::fixedDeltaTime = Time::deltaTime * 0.02f;
}

void SlowMotionIntro::startSlow() {
  // A repeated call must not schedule a second timer or restart the panel.
  if (locked) return;
  locked = true;
  TaskUtil::Schedule(this, [this] { slow = true; }, duration);
  if (auto* a = anim.get()) a->show();
}

void SlowMotionIntro::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

FB_REGISTER_COMPONENT(SlowMotionIntro) {
  t.Field("duration", &SlowMotionIntro::duration);
  t.Field("anim", &SlowMotionIntro::anim);
  t.Field("locked", &SlowMotionIntro::locked);
  t.Operation("startSlow", &SlowMotionIntro::startSlow);
}
