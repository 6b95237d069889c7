/*
 * Forwards requests for score, sound, effects, slow motion and camera to the manager singletons.
 * Each call looks up its manager's Instance at that moment and, if there is none, does nothing or
 * returns 0 or false, so callers need no checks of their own. Nothing is queued for a manager that
 * appears later.
 */
#include "game/ragdoll/PresentationCalls.h"

#include "engine/core/Events.h"
#include "game/presentation/CameraControl.h"
#include "game/presentation/EffectManager.h"
#include "game/presentation/SlowMotionManager.h"
#include "game/presentation/SoundScript.h"
#include "game/scoring/AttemptTrace.h"
#include "game/scoring/ScoreManager.h"

using namespace engine;

namespace Presentation {

// Reports what the score really changed by, not what was asked for: if SetScore(10) moves it from
// 120 to 125, the trace and the event both get 5. A call that leaves the score unchanged is not
// reported.
void AddScore(int part, int points, HitBy by) {
  if (auto* s = ScoreManager::Instance) {
    int before = s->curScore;
    s->SetScore(points);
    int added = s->curScore - before;
    if (added != 0) AttemptTrace::Points(part, added, by);
    if (added != 0)
      EventLog::Emit("points", {{"part", part}, {"points", added}, {"score", s->curScore}, {"by", HitByName(by)}});
  }
}

int CurrentScore() {
  if (auto* s = ScoreManager::Instance) return s->curScore;
  return 0;
}

int CurrentStars() {
  if (auto* s = ScoreManager::Instance) return s->numberStar;
  return 0;
}

void Ouch() {
  if (auto* s = SoundScript::Instance) s->_PlayClipOuch();
}
void HitBody() {
  if (auto* s = SoundScript::Instance) s->_PlayClipHitBody();
}
void BoneBreak() {
  if (auto* s = SoundScript::Instance) s->_PlayClipBoneBreak();
}
void BreakBone() {
  if (auto* s = SoundScript::Instance) s->PlayClipBreakBone();
}
void Kick() {
  if (auto* s = SoundScript::Instance) s->PlayKick();
}
void Click() {
  if (auto* s = SoundScript::Instance) s->Click();
}
void MusicOn(bool on) {
  if (auto* s = SoundScript::Instance) s->PlayMusic(on);
}

// The flat direction gets z = 0 for the effect; saw picks the other blood effect.
void Blood(Vec3 pos, Transform* target, Vec2 dir, bool saw) {
  if (auto* e = EffectManager::Instance) {
    if (saw)
      e->PlayBloodSaw(pos, target, Vec3(dir.x, dir.y, 0));
    else
      e->PlayBlood(pos, target, Vec3(dir.x, dir.y, 0));
  }
}
void BloodBreak(Vec3 pos, Transform* target, float localAngle) {
  if (auto* e = EffectManager::Instance) e->PlayBloodBreak(pos, target, localAngle);
}
void Dust(Vec3 pos) {
  if (auto* e = EffectManager::Instance) e->PlayDust(pos);
}
void InitBloodColor(Color c) {
  if (auto* e = EffectManager::Instance) e->InitColor(c);
}
void ResetEffects() {
  if (auto* e = EffectManager::Instance) e->ResetPool();
}

// Has no limit of its own. PlayerMovement::SlowZ spaces its calls with a flag, while the strike
// task calls this directly.
void SlowOnHit() {
  if (auto* s = SlowMotionManager::Instance) s->_SlowOnHit();
}
void ResetSlowMotion() {
  if (auto* s = SlowMotionManager::Instance) s->ResetScene();
}

// Without a camera every position counts as off screen.
bool OnScreen(Vec3 pos) {
  if (auto* c = CameraControl::Instance) return c->BCheckTarget(pos);
  return false;
}
void CameraAddTarget(Transform* t) {
  if (auto* c = CameraControl::Instance) c->AddTarget(t);
}
void CameraRemoveAllTargets() {
  if (auto* c = CameraControl::Instance) c->RemoveAllTarget();
}
void CameraStart() {
  if (auto* c = CameraControl::Instance) c->StartCamera();
}
void CameraReset() {
  if (auto* c = CameraControl::Instance) c->ResetCamera();
}
// PlayerMovement::FixedUpdate calls this 14 times per physics step with the root's speed and twice
// its own cap, 140 for the default 70.
void CameraZoomBySpeed(float speed, float maxSpeed) {
  if (auto* c = CameraControl::Instance) c->UpdateSizeCamera(speed, maxSpeed);
}

}  // namespace Presentation
