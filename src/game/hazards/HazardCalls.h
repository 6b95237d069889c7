#pragma once
// What the hazards ask of the rest of the game, in one place: the camera's on-screen test, the
// sound-mute setting, and the "sound" report of a clip a hazard plays on its own source.
#include "engine/audio/AudioSource.h"
#include "engine/core/Math.h"

namespace engine {
class Collider;
class GameObject;
}  // namespace engine

namespace Hazards {

// Steps from cur toward target by at most maxDelta, never past it.
template <class V>
V MoveTowards(V cur, V target, float maxDelta) {
  V d = target - cur;
  float len = d.magnitude();
  if (len <= maxDelta || len == 0) return target;
  return cur + d * (maxDelta / len);
}

// The camera's test: strictly inside the view (false when the scene has no camera).
bool OnScreen(engine::Vec3 pos);
// The stored sound-mute setting (the sound player's copy when there is one, so that reading it in
// play touches no store).
bool SoundMuted();
// Reports a clip a hazard started on its own source, as the sound player does for its own.
void ReportSound(const engine::AudioClip& clip);
// The collider's object is one of the ragdoll's body parts (on Layers::RagdollPart).
bool IsBodyPart(const engine::Collider& c);
bool IsBodyPart(const engine::GameObject* go);
// A trigger volume tagged Tags::Box: the hazards around it run.
bool IsBox(const engine::Collider& c);

}  // namespace Hazards
