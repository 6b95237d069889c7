/*
 * Moves one streak in a straight line at constant speed and switches its object off on arrival.
 * Play does nothing until bPlay, which starts out true, has been cleared by Stop or from outside.
 */
#include "game/presentation/ZoneEffect.h"

#include "engine/core/Registry.h"
#include "engine/core/Time.h"

using namespace engine;

void ZoneEffect::Awake() {
  if (!_trailRenderer) {
    if (auto* tr = GetComponent<TrailRenderer>()) _trailRenderer = tr->ref<TrailRenderer>();
  }
}

void ZoneEffect::Play(Vec2 start, Vec2 target, float speed) {
  if (bPlay) return;
  bPlay = true;
  gameObject()->SetActive(true);
  // Moved before the trail is cleared, so that the jump to the start point leaves no ribbon.
  transform().SetPosition(Vec3(start.x, start.y, 0));
  // A fresh streak: no ribbon left over from the last flight.
  if (auto* tr = _trailRenderer.get()) tr->Clear();
  _target = Vec3(target.x, target.y, 0);
  _speed = speed;
  _moving = true;
}

void ZoneEffect::Stop() {
  bPlay = false;
  _moving = false;
  gameObject()->SetActive(false);
}

void ZoneEffect::Update() {
  if (!_moving) return;
  Vec3 p = transform().position();
  Vec3 d = _target - p;
  float len = d.magnitude();
  float step = _speed * Time::deltaTime;
  // Lands exactly on the target instead of overshooting, and never divides by zero. With 10 units
  // left and a step of 3, it moves by 0.3 of d.
  Vec3 next = (len <= step || len == 0) ? _target : p + d * (step / len);
  transform().SetPosition(next);
  if ((next - _target).magnitude() < 0.00001f) Stop();
}

FB_REGISTER_COMPONENT(ZoneEffect) {
  t.Field("bPlay", &ZoneEffect::bPlay);
  t.Field("trailRenderer", &ZoneEffect::_trailRenderer);  // "_" keys are content comments
}
