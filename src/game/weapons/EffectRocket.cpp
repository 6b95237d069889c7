#include "engine/core/Registry.h"
#include "game/hazards/EffectTnt.h"
#include "game/presentation/CameraControl.h"
#include "game/presentation/SoundScript.h"
#include "game/weapons/Effect.h"

using namespace engine;

void EffectRocket::Play() {
  gameObject()->SetActive(true);
  auto* cam = CameraControl::Instance;
  Vec3 p = transform().position();
  if (!cam || !cam->BCheckTarget(p)) return;
  if (auto* s = SoundScript::Instance) s->_PlayClipHitExplo(0);
  // A rocket's blast shakes less than a crate of TNT, and less the farther it is.
  float s = shake * EffectTnt::ShakeStrength(Vec2::Distance(cam->transform().position().xy(), p.xy()), shakeRange);
  if (s > 0) cam->ShakeCamera(s);
}

FB_REGISTER_COMPONENT(EffectRocket) {
  t.Field("shake", &EffectRocket::shake);
  t.Field("shakeRange", &EffectRocket::shakeRange);
}
