/*
 * Does its work in OnTriggerStay, once per body part inside: it advances the streak timer, brings
 * the whoosh up and pushes the body. OnTriggerExit starts Fade, which lowers the sound over
 * several frames. _bStopAds marks that a fade was started or the zone disabled, and the next stay
 * with sound on clears it and cancels the fade.
 */
#include "game/hazards/WinZone.h"

#include <algorithm>

#include "engine/core/Random.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/render/SpriteRenderer.h"
#include "game/flow/PhysicsNames.h"
#include "game/hazards/HazardCalls.h"
#include "game/presentation/EffectManager.h"

using namespace engine;

void WinZone::Awake() {
  volume = 0;
  ads = GetComponent<AudioSource>();
  gameObject()->tag = Tags::WindZone;
  if (auto* r = GetComponent<SpriteRenderer>()) r->SetEnabled(false);
  // Starts the timer full, so the first part to enter sets off a streak at once.
  _timer = _delay;
  Vec3 s = transform().localScale();
  _xRange = 1.5f * s.x;
  _yRange = 1.5f * s.y;
}

void WinZone::Streak(float u, Vec2& from, Vec2& to) const {
  Vec2 c = transform().position().xy();
  // The y axis is tested first, so a slanted axis such as {1, 1} gets vertical streaks although
  // Blow pushes along both.
  if (axis.y > 0) {
    from = {c.x + u, c.y - _yRange};
    to = {c.x + u, c.y + _yRange};
  } else if (axis.y < 0) {
    from = {c.x + u, c.y + _yRange};
    to = {c.x + u, c.y - _yRange};
  } else if (axis.x > 0) {
    from = {c.x - _xRange, c.y + u};
    to = {c.x + _xRange, c.y + u};
  } else if (axis.x < 0) {
    from = {c.x + _xRange, c.y + u};
    to = {c.x - _xRange, c.y + u};
  } else {
    from = to = c;
  }
}

void WinZone::EmitStreak() {
  // The spread runs across the wind: x for a vertical axis, y for a horizontal one.
  float r = axis.y != 0 ? _xRange : _yRange;
  float u = Random::Range(-r, r);
  Vec2 from, to;
  Streak(u, from, to);
  if (auto* e = EffectManager::Instance) e->PlayZoneEffect(from, to, 30);
}

Vec2 WinZone::Blow(Vec2 v, float mass) const {
  v.x += mass * axis.x * velAxis;
  // Heavier bodies gain more speed. With mass 2, axis {1, 0}, velAxis 3 and maxVel 10, an x speed
  // of 5 becomes 11 and is capped to 10. The cap also cuts speed the body brought in.
  v.y += mass * axis.y * velAxis;
  return {std::clamp(v.x, -maxVel, maxVel), std::clamp(v.y, -maxVel, maxVel)};
}

void WinZone::OnTriggerStay(Collider& other) {
  if (!Hazards::IsBodyPart(other) || !Hazards::OnScreen(other.transform().position())) return;
  // Added once per part, so three parts inside run the timer three times as fast.
  _timer += Time::deltaTime;
  if (_timer >= _delay) {
    _timer = 0;
    EmitStreak();
  }
  // A part tagged Player counts toward the streaks but gets neither whoosh nor push.
  if (other.gameObject()->CompareTag(Tags::Player)) return;
  // The whoosh.
  bool sound = ads != nullptr;
  if (sound && _bStopAds) {
    _bMuteSound = Hazards::SoundMuted();
    if (!_bMuteSound) {
      StopTask(_fade);
      _bStopAds = false;
    }
  }
  if (sound && !ads->isPlaying()) {
    _bMuteSound = Hazards::SoundMuted();
    if (_bMuteSound) {
      sound = false;
    } else {
      ads->Play();
      Hazards::ReportSound(ads->clip);
    }
  }
  if (sound && !_bMuteSound) {
    if (volume < 1) volume = std::min(1.f, volume + 0.2f);
    ads->SetVolume(volume);
  }
  // The push.
  if (Rigidbody* body = other.attachedRigidbody()) {
    Vec3 v = body->velocity();
    Vec2 out = Blow(v.xy(), body->mass);
    body->SetVelocity({out.x, out.y, 0});
  }
}

void WinZone::OnTriggerExit(Collider& other) {
  // One part leaving is enough to start the fade; if others remain, their next stay cancels it.
  if (!Hazards::IsBodyPart(other) || _fade.IsRunning()) return;
  _bStopAds = true;
  _fade = StartTask(Fade());
}

Task WinZone::Fade() {
  for (;;) {
    if (volume > 0) {
      volume -= 0.05f;
      // The subtraction can end just below 0, hence the clamp.
      if (ads) ads->SetVolume(std::max(0.f, volume));
    }
    if (volume <= 0) {
      volume = 0;
      if (ads) ads->Stop();
      co_return;
    }
    co_await NextFrame();
  }
}

void WinZone::OnDisable() {
  _bStopAds = true;
  volume = 0;
  if (ads) {
    ads->SetVolume(0);
    ads->Stop();
  }
}

FB_REGISTER_COMPONENT(WinZone) {
  t.Field("axis", &WinZone::axis);
  t.Field("velAxis", &WinZone::velAxis);
  t.Field("maxVel", &WinZone::maxVel);
}
