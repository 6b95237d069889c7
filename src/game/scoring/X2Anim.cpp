/*
 * Runs an endless pulse while the object is enabled: OnEnable starts the task, and OnDisable stops
 * it and restores the size.
 */
#include "game/scoring/X2Anim.h"

#include "engine/core/Registry.h"
#include "game/presentation/Scaler.h"

using namespace engine;

void X2Anim::OnEnable() {
  if (_first) {
    _first = false;
    scaler = GetComponent<Scaler>();
    if (!scaler) scaler = gameObject()->AddComponent<Scaler>();
    // Measured on the first enable only; the x scale stands for all three axes.
    originalS = transform().localScale().x;
  }
  // The first step of Pulse flips this to true, so each start begins by growing.
  b = false;
  StartTask(Pulse());
}

void X2Anim::OnDisable() {
  StopAllTasks();
  transform().SetLocalScale({originalS, originalS, originalS});
}

Task X2Anim::Pulse() {
  while (true) {
    Scaler* s = scaler;
    if (!s) co_return;
    b = !b;
    s->Scale(b ? originalS + valueS : originalS, 0.005f);
    while (!s->done) co_await NextFrame();
    co_await WaitRealSeconds(0.25f);
  }
}

FB_REGISTER_COMPONENT(X2Anim) {
  t.Field("valueS", &X2Anim::valueS);
  t.Operation("SetValueS", &X2Anim::SetValueS);
}
