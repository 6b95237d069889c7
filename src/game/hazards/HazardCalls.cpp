/*
 * Answers the hazards' questions from the camera, the sound player and the object's layer or tag,
 * with a fallback where the scene has no such object.
 */
#include "game/hazards/HazardCalls.h"

#include "engine/core/Events.h"
#include "engine/physics/Physics.h"
#include "game/flow/LevelData.h"
#include "game/flow/PhysicsNames.h"
#include "game/presentation/CameraControl.h"
#include "game/presentation/SoundScript.h"

using namespace engine;

namespace Hazards {

bool OnScreen(Vec3 pos) {
  auto* cam = CameraControl::Instance;
  return cam && cam->BCheckTarget(pos);
}

bool SoundMuted() {
  if (auto* s = SoundScript::Instance) return s->muteSound();
  return LevelData::MuteSound();
}

void ReportSound(const AudioClip& clip) {
  // An empty clip reports nothing.
  if (clip) EventLog::Emit("sound", {{"name", clip.Name()}});
}

// Null counts as no body part, so callers may pass an object they have not checked.
bool IsBodyPart(const GameObject* go) { return go && go->layer == Layers::RagdollPart; }
bool IsBodyPart(const Collider& c) { return IsBodyPart(c.gameObject()); }
bool IsBox(const Collider& c) { return c.gameObject()->CompareTag(Tags::Box); }

}  // namespace Hazards
