/*
 * Throws a body part off on contact, then runs the squeeze as a task spread over frames. _bColl
 * links the two: the contact sets it, and the task clears it once the scale is back at rest, so
 * contacts in between do nothing. Start must have run first, since it records the two scales that
 * the task moves between.
 */
#include "game/hazards/PinBallScript.h"

#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "game/hazards/HazardCalls.h"

using namespace engine;

void PinBallScript::Start() {
  _localScale = transform().localScale();
  _targetLocal = _localScale * 0.8f;
  _bColl = false;
  _started = true;
}

void PinBallScript::OnCollisionEnter(const Collision& c) {
  if (_bColl || !_started || !c.collider || !Hazards::IsBodyPart(*c.collider) || !c.rigidbody) return;
  _bColl = true;
  Rigidbody* body = c.rigidbody;
  Vec3 v = body->velocity();
  Vec2 d = (body->position().xy() - transform().position().xy()).normalized();
  // The old x and y speed is replaced, not added to: a body straight to the right leaves at {45,
  // 0}. Only its depth speed is kept.
  body->SetVelocity({45.f * d.x, 45.f * d.y, v.z});
  if (auto* a = ads.get(); a && a->clip && !Hazards::SoundMuted() && Hazards::OnScreen(transform().position())) {
    a->PlayOneShot(a->clip);
    Hazards::ReportSound(a->clip);
  }
  StartTask(Squeeze());
}

Task PinBallScript::Squeeze() {
  for (;;) {
    // The squeeze is given twice the release's step: at 0.01 s a frame, 0.4 against 0.2.
    Vec3 s = Hazards::MoveTowards(transform().localScale(), _targetLocal, 2 * _fSpeed * Time::deltaTime);
    transform().SetLocalScale(s);
    if (Vec3::Distance(s, _targetLocal) < 0.00001f) break;
    co_await NextFrame();
  }
  for (;;) {
    co_await NextFrame();
    Vec3 s = Hazards::MoveTowards(transform().localScale(), _localScale, _fSpeed * Time::deltaTime);
    transform().SetLocalScale(s);
    if (Vec3::Distance(s, _localScale) < 0.00001f) break;
  }
  _bColl = false;
}

void PinBallScript::OnDisable() {
  // A squeeze cut short by the map being hidden must not leave the bumper squeezed and dead.
  if (!_started || !_bColl) return;
  transform().SetLocalScale(_localScale);
  _bColl = false;
}

FB_REGISTER_COMPONENT(PinBallScript) { t.Field("ads", &PinBallScript::ads); }
