/*
 * Fires the pusher's weapon in volleys. IeShot counts the volleys down and calls Attack, which
 * fixes one aim and starts a Shot task per barrel; each Shot takes a round from the pool and may
 * start a Flash. All these tasks run on this component, so ResetGun can stop them together.
 */
#include "game/weapons/GunControl.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Events.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "game/flow/ComfortSettings.h"
#include "game/flow/LevelData.h"
#include "game/flow/PlayerControlManager.h"
#include "game/presentation/CameraControl.h"
#include "game/ragdoll/CollisionControl.h"
#include "game/ragdoll/PlayerMovement.h"
#include "game/weapons/Bullet.h"
#include "game/weapons/BulletContainer.h"

using namespace engine;

void GunControl::Awake() {
  if (!ads)
    if (auto* a = GetComponent<AudioSource>()) ads = a->ref<AudioSource>();
  _bMuteSound = LevelData::MuteSound();
  for (auto& f : flashes)
    if (auto* g = f.get()) g->SetActive(false);
}

void GunControl::ResetGun() {
  // Stopping the tasks also cuts off a Flash before it hides its object, so the flashes are hidden
  // below.
  StopAllTasks();
  _bMuteSound = LevelData::MuteSound();
  // GunManager::Mount must have set localCountShot, or the refill is 0.
  countShot = localCountShot;
  transform().SetLocalRotation(Quat::identity());
  for (auto& f : flashes)
    if (auto* g = f.get()) g->SetActive(false);
}

Task GunControl::IeShot(std::function<void()> a) {
  float timer = 0;
  while (true) {
    if (countShot > 0) {
      timer += Time::deltaTime;
      if (timer >= timerShot) {
        Attack();
        timer = 0;
        countShot -= 1;
      }
    }
    if (countShot <= 0) {
      // The callback comes one frame after the last volley, so delayed barrels may still be
      // waiting to fire. It also runs when the count was 0 from the start, but not when ResetGun
      // stops the task.
      co_await NextFrame();
      if (a) a();
      co_return;
    }
    co_await NextFrame();
  }
}

void GunControl::Attack() {
  auto* pcm = PlayerControlManager::Instance;
  PlayerMovement* pm = pcm ? pcm->playerMovement : nullptr;
  CollisionControl* head = pm ? pm->collisionControls[0] : nullptr;
  if (!head) return;
  Vec3 d = head->transform().position() - transform().position();
  Vec2 aim{d.x, d.y};
  // With delayAmmo 0.05 the third barrel fires 0.1 s after the first, still along the aim taken
  // here.
  for (size_t i = 0; i < posStart.size(); ++i) StartTask(Shot(static_cast<int>(i), aim, delayAmmo * static_cast<float>(i)));
}

Task GunControl::Shot(int i, Vec2 aim, float delay) {
  if (delay > 0) co_await WaitSeconds(delay);
  auto* bc = BulletContainer::Instance;
  // Taken after the wait: the pool hands out an element that is hidden, so a round held through a
  // wait could be handed out twice.
  Bullet* b = bc ? bc->GunAmmo() : nullptr;
  Transform* barrel = posStart[static_cast<size_t>(i)].get();
  if (!b || !barrel) co_return;
  // The barrel is also read after the wait, so the round leaves from where the muzzle is now,
  // though its aim is older.
  Vec3 at = barrel->position();
  EventLog::Emit("shot", {{"by", "pusher"}, {"weapon", weaponName}});
  auto* cam = CameraControl::Instance;
  if (!_bMuteSound && cam && cam->BCheckTarget(at))
    if (auto* a = ads.get(); a && a->clip) a->PlayOneShot(a->clip);
  b->transform().SetPositionAndRotation({at.x, at.y, 0}, transform().rotation());
  b->Init(idAmmo);
  b->Active(true);
  // The aim is normalized, so the launch speed is force however far the ragdoll is.
  b->Attack(aim.normalized() * force, nullptr);
  // Under reduced flashes a round past the limit leaves without its flash.
  if (static_cast<size_t>(i) < flashes.size() && flashes[static_cast<size_t>(i)].get() && FlashLimiter::Admit())
    StartTask(Flash(i));
}

Task GunControl::Flash(int i) {
  GameObject* f = flashes[static_cast<size_t>(i)].get();
  f->SetActive(true);
  // Real seconds, so slow motion does not stretch the flash.
  co_await WaitRealSeconds(0.06f);
  // Looked up again because the object may be gone after the wait.
  if (GameObject* g = flashes[static_cast<size_t>(i)].get()) g->SetActive(false);
}

FB_REGISTER_COMPONENT(GunControl) {
  t.Field("connectA", &GunControl::connectA);
  t.Field("connectB", &GunControl::connectB);
  t.Field("timerShot", &GunControl::timerShot);
  t.Field("force", &GunControl::force);
  t.Field("countShot", &GunControl::countShot);
  t.Field("posStart", &GunControl::posStart);
  t.Field("ads", &GunControl::ads);
  t.Field("idAmmo", &GunControl::idAmmo);
  t.Field("delayAmmo", &GunControl::delayAmmo);
  t.Field("flashes", &GunControl::flashes);
}
