/*
 * Steps a uniform scale toward fTarget in a task, once per frame. Tween ends when done is set,
 * either by arrival or from elsewhere, and then jumps to the target.
 */
#include "game/presentation/Scaler.h"

#include "engine/core/Registry.h"

using namespace engine;

void Scaler::Start() {
  // A tween started before this point (right after the component was added) jumps to its
  // target at its next step.
  done = true;
}

void Scaler::Scale(float value, float speed) { Scale(value, speed, nullptr); }

void Scaler::Scale(float value, float speed, std::function<void()> cb) {
  if (_running) {
    StopAllTasks();
    _running = false;
    // An interrupted tween is completed at its old target, where the new one starts; its callback
    // is not run.
    transform().SetLocalScale(Vec3{fTarget, fTarget, fTarget});
  }
  done = false;
  fTarget = value;
  fSpeed = speed;
  StartTask(Tween(std::move(cb)));
}

Task Scaler::Tween(std::function<void()> cb) {
  _running = true;
  float c = transform().localScale().x;
  float dir = c > fTarget ? -1.f : 1.f;
  if (c == fTarget) done = true;
  while (!done) {
    co_await NextFrame();
    if (done) break;
    // The sign comes from dir, so fSpeed must be positive.
    c += fSpeed * dir;
    transform().SetLocalScale(Vec3{c, c, c});
    if ((dir > 0 && c >= fTarget) || (dir < 0 && c <= fTarget)) done = true;
  }
  // Removes the overshoot: from 1 to 1.25 by 0.1, the last step reaches 1.3.
  transform().SetLocalScale(Vec3{fTarget, fTarget, fTarget});
  _running = false;
  if (cb) cb();
}

FB_REGISTER_COMPONENT(Scaler) {
  t.Field("fTarget", &Scaler::fTarget);
  t.Field("fSpeed", &Scaler::fSpeed);
}
