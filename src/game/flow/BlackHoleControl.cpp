/*
 * Animates the black hole with two per-frame tasks: Grow scales the circle and Strength fades the
 * distortion. Each public animation first stops the running task, so a run that is cut off does
 * not call its callback. The steps count frames, not seconds.
 */
#include "game/flow/BlackHoleControl.h"

#include <algorithm>

#include "engine/core/Registry.h"
#include "engine/render/SpriteRenderer.h"

using namespace engine;


float BlackHoleControl::Hole() const { return _hole; }

void BlackHoleControl::SetHole(float v) {
  // _hole keeps the raw value while the sprite gets it clamped: 0.7 is stored as 0.7 but drawn as
  // 0.5.
  _hole = v;
  if (!effect)
    if (auto* s = GetComponentInChildren<SpriteRenderer>(true)) effect = s->ref<SpriteRenderer>();
  if (auto* e = effect.get()) e->distortionStrength = std::max(0.f, std::min(0.5f, v));
}

void BlackHoleControl::Show(std::function<void()> a) {
  StopAllTasks();
  StartTask(Grow(std::move(a), true));
}

void BlackHoleControl::Hide(std::function<void()> a) {
  StopAllTasks();
  StartTask(Grow(std::move(a), false));
}

void BlackHoleControl::FallHole(std::function<void()> a) {
  StopAllTasks();
  StartTask(Strength(std::move(a), false));
}

void BlackHoleControl::ContinueHole(std::function<void()> a) {
  StopAllTasks();
  StartTask(Strength(std::move(a), true));
}

Task BlackHoleControl::Grow(std::function<void()> a, bool up) {
  auto* c = tCircle.get();
  float s = up ? 0.f : 1.f;
  if (c) c->SetLocalScale({s, s, s});
  if (up) SetHole(0.5f);
  while (up ? s < 1.f : s > 0.f) {
    co_await NextFrame();
    // The last step may pass the end: a step of 0.3 gives 0.3, 0.6, 0.9 and then 1.2 as the final
    // scale.
    s += up ? fSpeedLocal : -fSpeedLocal;
    // A step of zero or less would never reach the end, so the circle jumps there after one frame.
    if (fSpeedLocal <= 0) s = up ? 1.f : 0.f;
    if (auto* cc = tCircle.get()) cc->SetLocalScale({s, s, s});
  }
  if (!up) SetHole(0);
  if (a) a();
}

Task BlackHoleControl::Strength(std::function<void()> a, bool up) {
  float h = up ? 0.f : 0.5f;
  SetHole(h);
  while (up ? h < 0.5f : h > 0.f) {
    co_await NextFrame();
    // At a step of 0.02 a full run takes about 25 frames.
    h += up ? fSpeed : -fSpeed;
    if (fSpeed <= 0) h = up ? 0.5f : 0.f;
    SetHole(h);
  }
  if (a) a();
}

FB_REGISTER_COMPONENT(BlackHoleControl) {
  t.Field("tCircle", &BlackHoleControl::tCircle);
  t.Field("fSpeedLocal", &BlackHoleControl::fSpeedLocal);
  t.Field("fSpeed", &BlackHoleControl::fSpeed);
  t.Field("effect", &BlackHoleControl::effect);
}
