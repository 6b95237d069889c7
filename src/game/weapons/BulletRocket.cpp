/*
 * Steers a rocket at a moving target and turns a reported hit into an explosion. AttackTarget
 * stores the target and speed and aims at once. Update aims again each frame until the object is
 * hidden, when OnDisable drops the target; Hit ends the flight by hiding it.
 */
#include "game/weapons/BulletRocket.h"

#include <cmath>

#include "engine/physics/Physics.h"
#include "engine/render/Lines.h"
#include "game/weapons/BulletContainer.h"
#include "game/weapons/Effect.h"

using namespace engine;

void BulletRocket::Awake() {
  Bullet::Awake();
  if (!rg2d.get())
    if (auto* b = GetComponent<Rigidbody>()) rg2d = b->ref<Rigidbody>();
  _trails = gameObject()->GetComponentsInChildren<TrailRenderer>(true);
}

void BulletRocket::AttackTarget(float power, Transform* target, Collider*) {
  _target = target ? Ref<Transform>(target, target->gameObject()->aliveToken()) : Ref<Transform>();
  _bTarget = true;
  _power = power;
  _bAttack = false;
  if (auto* b = rg2d.get()) b->isKinematic = false;
  // A fresh smoke trail from the launcher, not from where the last rocket ended.
  for (auto* trail : _trails) trail->Clear();
  Update();
}

void BulletRocket::Active(bool b) { gameObject()->SetActive(b); }

void BulletRocket::OnDisable() {
  _bTarget = false;
  _target.reset();
}

void BulletRocket::Update() {
  if (!_bTarget) return;
  Transform* t = _target.get();
  if (!t) return;
  Vec3 d = t->position() - transform().position();
  // A target 3 to the right and 3 up gives 45 degrees. The direction is normalized below, so the
  // speed does not grow with the distance.
  Quat r = Quat::Euler(0, 0, Mathf::Atan2(d.y, d.x) * Mathf::Rad2Deg);
  transform().SetRotation(r);
  if (auto* b = rg2d.get()) b->SetVelocity(d.normalized() * _power);
}

void BulletRocket::Hit(GameObject* hitObject, Vec3) {
  // Several parts can report the same rocket; the first report hides it, so only one explosion
  // plays.
  if (!gameObject()->activeSelf()) return;
  ReportHit(hitObject);
  if (auto* bc = BulletContainer::Instance)
    if (Effect* e = bc->EffectRocket()) {
      // Placed before Play, which reads this position for its on-screen check and its shake.
      e->transform().SetParent(nullptr);
      e->transform().SetPosition(transform().position());
      e->Play();
    }
  Active(false);
}

FB_REGISTER_COMPONENT(BulletRocket) {
  t.Field("rg2d", &BulletRocket::rg2d);
  t.Field("collMain", &BulletRocket::collMain);
  t.RequireComponent<Rigidbody>("a rocket flies by its body");
}
