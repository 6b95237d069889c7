#include "game/weapons/Effect.h"

#include "engine/core/Registry.h"
#include "game/presentation/CameraControl.h"
#include "game/presentation/SoundScript.h"

using namespace engine;

void EffectRocket::Play() {
  gameObject()->SetActive(true);
  auto* cam = CameraControl::Instance;
  Vec3 p = transform().position();
  if (!cam || !cam->BCheckTarget(p)) return;
  if (auto* s = SoundScript::Instance) s->_PlayClipHitExplo(0);
  Vec3 view = cam->cameraMain ? cam->cameraMain->transform().position() : cam->transform().position();
  if (Vec2::Distance(view.xy(), p.xy()) < shakeDistance) cam->ShakeCamera();
}

FB_REGISTER_COMPONENT(EffectRocket) { t.Field("shakeDistance", &EffectRocket::shakeDistance); }
