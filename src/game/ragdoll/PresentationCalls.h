#pragma once
// The characters' calls into score, camera, slow motion, effects and sound, in one place. Each
// call does nothing when the scene has no such manager.
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/hazards/HitKind.h"

namespace Presentation {

// Adds a body part's damage points to the score and reports them with what was struck.
void AddScore(int part, int points, HitBy by = HitBy::Obstacle);
int CurrentScore();
int CurrentStars();

void Ouch();
void HitBody();
void BoneBreak();
void BreakBone();
void Kick();
void Click();
void MusicOn(bool on);

void Blood(engine::Vec3 pos, engine::Transform* target, engine::Vec2 dir, bool saw);
void BloodBreak(engine::Vec3 pos, engine::Transform* target, float localAngle);
void Dust(engine::Vec3 pos);
void InitBloodColor(engine::Color c);
void ResetEffects();

void SlowOnHit();
void ResetSlowMotion();

bool OnScreen(engine::Vec3 pos);
void CameraAddTarget(engine::Transform* t);
void CameraRemoveAllTargets();
void CameraStart();
void CameraReset();
void CameraZoomBySpeed(float speed, float maxSpeed);

}  // namespace Presentation
