/*
 * Drives the block as a chain of tasks. Enabling it puts it at posStart and schedules _Start,
 * which calls Push; Push starts a Move to one end, and Move flips _bUp on arrival and calls Push
 * again for the way back. The trigger callbacks only set _bInBox, which Move reads each frame.
 */
#include "game/hazards/PushScript.h"

#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/render/SpriteRenderer.h"
#include "game/flow/TaskUtil.h"
#include "game/hazards/HazardCalls.h"
#include "game/presentation/SoundScript.h"

using namespace engine;

void PushScript::Awake() { rg2d = GetComponent<Rigidbody>(); }

void PushScript::Start() {
  if (auto* r = gameObject()->GetComponentInChildren<SpriteRenderer>(true)) r->sortingOrder = -3;
}

void PushScript::OnEnable() {
  fSpeed = 30;
  _bInBox = false;
  if (auto* s = posStart.get()) _posStart = s->position().xy();
  if (auto* e = posEnd.get()) _posEnd = e->position().xy();
  transform().SetPosition({_posStart.x, _posStart.y, 0});
  // Kept in step with the position just set, because Move advances _at and never reads the
  // transform back.
  _at = _posStart;
  _bUp = true;
  TaskUtil::ScheduleWithTimeScale(
      this, [this] { _Start(); }, timeDelayOnStart);
}

void PushScript::OnDisable() { _bInBox = false; }

void PushScript::_Start() { Push(); }

void PushScript::Push() {
  // Ends the chain if the block was hidden meanwhile; the next OnEnable schedules a new one.
  if (!gameObject()->activeInHierarchy()) return;
  StartTask(Move(_bUp ? _posEnd : _posStart));
}

Task PushScript::Move(Vec2 target) {
  co_await WaitSeconds(timedelay);
  for (;;) {
    // Outside a box the task keeps waiting with _at and its target unchanged, so the slide resumes
    // from the same point.
    if (_bInBox) {
      _at = Hazards::MoveTowards(_at, target, fSpeed * Time::deltaTime);
      if (rg2d)
        rg2d->MovePosition({_at.x, _at.y, 0});
      else
        transform().SetPosition({_at.x, _at.y, 0});
      if (Vec2::Distance(_at, target) < 0.00001f) break;
    }
    co_await NextFrame();
  }
  _bUp = !_bUp;
  Push();
}

void PushScript::OnTriggerStay(Collider& other) {
  if (Hazards::IsBox(other)) _bInBox = true;
}

void PushScript::OnTriggerExit(Collider& other) {
  // Leaving one box clears the flag even if another still overlaps; that one's next stay sets it
  // again.
  if (Hazards::IsBox(other)) _bInBox = false;
}

void PushScript::OnCollisionEnter(const Collision& c) {
  if (!c.collider || !Hazards::IsBodyPart(*c.collider)) return;
  Vec3 p = c.rigidbody ? c.rigidbody->position() : c.collider->transform().position();
  if (Hazards::OnScreen(p))
    if (auto* s = SoundScript::Instance) s->PlayClipPush();
}

FB_REGISTER_COMPONENT(PushScript) {
  t.Field("posStart", &PushScript::posStart);
  t.Field("posEnd", &PushScript::posEnd);
  t.Field("timedelay", &PushScript::timedelay);
  t.Field("timeDelayOnStart", &PushScript::timeDelayOnStart);
  t.Require("posStart");
  t.Require("posEnd");
  t.RequireComponent<Rigidbody>("the block slides its own body");
  t.Operation("_Start", &PushScript::_Start);
  t.Operation("Push", &PushScript::Push);
}
