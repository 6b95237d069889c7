#include "game/ragdoll/PresentationCalls.h"

#include "engine/core/Events.h"

#if __has_include("game/scoring/ScoreManager.h")
#include "game/scoring/ScoreManager.h"
#define FB_HAVE_SCORE 1
#endif
#if __has_include("game/presentation/SoundScript.h")
#include "game/presentation/SoundScript.h"
#define FB_HAVE_SOUND 1
#endif
#if __has_include("game/presentation/EffectManager.h")
#include "game/presentation/EffectManager.h"
#define FB_HAVE_EFFECTS 1
#endif
#if __has_include("game/presentation/SlowMotionManager.h")
#include "game/presentation/SlowMotionManager.h"
#define FB_HAVE_SLOW 1
#endif
#if __has_include("game/presentation/CameraControl.h")
#include "game/presentation/CameraControl.h"
#define FB_HAVE_CAMERA 1
#endif

using namespace engine;

namespace Presentation {

void AddScore([[maybe_unused]] int part, [[maybe_unused]] int points, [[maybe_unused]] HitBy by) {
#ifdef FB_HAVE_SCORE
  if (auto* s = ScoreManager::Instance) {
    int before = s->curScore;
    s->SetScore(points);
    int added = s->curScore - before;
    if (added != 0)
      EventLog::Emit("points", {{"part", part}, {"points", added}, {"score", s->curScore}, {"by", HitByName(by)}});
  }
#endif
}

int CurrentScore() {
#ifdef FB_HAVE_SCORE
  if (auto* s = ScoreManager::Instance) return s->curScore;
#endif
  return 0;
}

int CurrentStars() {
#ifdef FB_HAVE_SCORE
  if (auto* s = ScoreManager::Instance) return s->numberStar;
#endif
  return 0;
}

void Ouch() {
#ifdef FB_HAVE_SOUND
  if (auto* s = SoundScript::Instance) s->_PlayClipOuch();
#endif
}
void HitBody() {
#ifdef FB_HAVE_SOUND
  if (auto* s = SoundScript::Instance) s->_PlayClipHitBody();
#endif
}
void BoneBreak() {
#ifdef FB_HAVE_SOUND
  if (auto* s = SoundScript::Instance) s->_PlayClipBoneBreak();
#endif
}
void BreakBone() {
#ifdef FB_HAVE_SOUND
  if (auto* s = SoundScript::Instance) s->PlayClipBreakBone();
#endif
}
void Kick() {
#ifdef FB_HAVE_SOUND
  if (auto* s = SoundScript::Instance) s->PlayKick();
#endif
}
void Click() {
#ifdef FB_HAVE_SOUND
  if (auto* s = SoundScript::Instance) s->Click();
#endif
}
void MusicOn([[maybe_unused]] bool on) {
#ifdef FB_HAVE_SOUND
  if (auto* s = SoundScript::Instance) s->PlayMusic(on);
#endif
}

void Blood([[maybe_unused]] Vec3 pos, [[maybe_unused]] Transform* target, [[maybe_unused]] Vec2 dir,
           [[maybe_unused]] bool saw) {
#ifdef FB_HAVE_EFFECTS
  if (auto* e = EffectManager::Instance) {
    if (saw)
      e->PlayBloodSaw(pos, target, Vec3(dir.x, dir.y, 0));
    else
      e->PlayBlood(pos, target, Vec3(dir.x, dir.y, 0));
  }
#endif
}
void BloodBreak([[maybe_unused]] Vec3 pos, [[maybe_unused]] Transform* target, [[maybe_unused]] float localAngle) {
#ifdef FB_HAVE_EFFECTS
  if (auto* e = EffectManager::Instance) e->PlayBloodBreak(pos, target, localAngle);
#endif
}
void Dust([[maybe_unused]] Vec3 pos) {
#ifdef FB_HAVE_EFFECTS
  if (auto* e = EffectManager::Instance) e->PlayDust(pos);
#endif
}
void InitBloodColor([[maybe_unused]] Color c) {
#ifdef FB_HAVE_EFFECTS
  if (auto* e = EffectManager::Instance) e->InitColor(c);
#endif
}
void ResetEffects() {
#ifdef FB_HAVE_EFFECTS
  if (auto* e = EffectManager::Instance) e->ResetPool();
#endif
}

void SlowOnHit() {
#ifdef FB_HAVE_SLOW
  if (auto* s = SlowMotionManager::Instance) s->_SlowOnHit();
#endif
}
void ResetSlowMotion() {
#ifdef FB_HAVE_SLOW
  if (auto* s = SlowMotionManager::Instance) s->ResetScene();
#endif
}

bool OnScreen([[maybe_unused]] Vec3 pos) {
#ifdef FB_HAVE_CAMERA
  if (auto* c = CameraControl::Instance) return c->BCheckTarget(pos);
  return false;
#else
  return true;
#endif
}
void CameraAddTarget([[maybe_unused]] Transform* t) {
#ifdef FB_HAVE_CAMERA
  if (auto* c = CameraControl::Instance) c->AddTarget(t);
#endif
}
void CameraRemoveAllTargets() {
#ifdef FB_HAVE_CAMERA
  if (auto* c = CameraControl::Instance) c->RemoveAllTarget();
#endif
}
void CameraStart() {
#ifdef FB_HAVE_CAMERA
  if (auto* c = CameraControl::Instance) c->StartCamera();
#endif
}
void CameraReset() {
#ifdef FB_HAVE_CAMERA
  if (auto* c = CameraControl::Instance) c->ResetCamera();
#endif
}
void CameraZoomBySpeed([[maybe_unused]] float speed, [[maybe_unused]] float maxSpeed) {
#ifdef FB_HAVE_CAMERA
  if (auto* c = CameraControl::Instance) c->UpdateSizeCamera(speed, maxSpeed);
#endif
}

}  // namespace Presentation
