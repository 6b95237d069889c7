/*
 * Runs one explosion as a task: callback, flash, particles, shards and camera shake all happen
 * before the first wait, then the object is switched off. The shards are borrowed from
 * BulletContainer and aimed by the DirectionTNT.
 */
#include "game/hazards/EffectTnt.h"

#include <algorithm>

#include "engine/core/Registry.h"
#include "engine/render/ParticleSystem.h"
#include "game/flow/ComfortSettings.h"
#include "game/hazards/DirectionTNT.h"
#include "game/presentation/CameraControl.h"
#include "game/weapons/Bullet.h"
#include "game/weapons/BulletContainer.h"

using namespace engine;

void EffectTnt::Awake() { parS = GetComponent<ParticleSystem>(); }

// Falls linearly from 1 at the centre to 0 at range: 15 away with range 30 gives 0.5. A range of
// zero or less means no shake and avoids the division.
float EffectTnt::ShakeStrength(float distance, float range) {
  if (range <= 0) return 0;
  return std::clamp(1.f - distance / range, 0.f, 1.f);
}

void EffectTnt::Play(std::function<void()> a) { StartTask(Explode(std::move(a))); }

Task EffectTnt::Explode(std::function<void()> a) {
  if (a) a();
  if (GameObject* f = flash.get()) {
    // The limiter is asked only when there is a flash to show.
    const bool seen = FlashLimiter::Admit();
    if (f->activeSelf() != seen) f->SetActive(seen);  // a flash shown again plays as it wakes
  }
  if (parS) {
    // Particles left from the previous use are removed before the burst restarts.
    parS->Clear();
    parS->Play();
  }
  FireShards();
  if (auto* cam = CameraControl::Instance) {
    Vec2 view = cam->transform().position().xy();
    float s = ShakeStrength(Vec2::Distance(view, transform().position().xy()), shakeRange);
    if (s > 0) cam->ShakeCamera(s);
  }
  co_await WaitSeconds(5);
  gameObject()->SetActive(false);
}

void EffectTnt::FireShards() {
  auto* bc = BulletContainer::Instance;
  DirectionTNT* dirs = directionTnt.get();
  if (!bc || !dirs) return;
  Vec3 from = posStart ? posStart->position() : transform().position();
  Quat rot = transform().rotation();
  for (Vec2 d : dirs->directions) {
    Bullet* shard = bc->TntHit();
    // When the pool gives no shard, the rest of the fan is skipped.
    if (!shard) return;
    shard->transform().SetPositionAndRotation(from, rot);
    shard->Active(true);
    // The directions are unit vectors, so each shard leaves at fSpeed.
    shard->Attack(d * fSpeed, nullptr);
  }
}

FB_REGISTER_COMPONENT(EffectTnt) {
  t.Field("posStart", &EffectTnt::posStart);
  t.Field("fSpeed", &EffectTnt::fSpeed);
  t.Field("directionTnt", &EffectTnt::directionTnt);
  t.Field("flash", &EffectTnt::flash);
  t.Field("shakeRange", &EffectTnt::shakeRange);
  t.Require("directionTnt");
  t.RequireComponent<ParticleSystem>("the burst it plays");
}
