/*
 * Throws a shard by its rigidbody and hides it again at its first contact or after one second, so
 * the object can be reused.
 */
#include "game/weapons/TntHit.h"

#include "engine/physics/Physics.h"

using namespace engine;

void TntHit::Awake() {
  Bullet::Awake();
  if (!rigi.get())
    if (auto* b = GetComponent<Rigidbody>()) rigi = b->ref<Rigidbody>();
}

void TntHit::Attack(Vec2 vel, Collider*) {
  if (auto* b = rigi.get()) {
    b->isKinematic = false;
    b->SetVelocity({vel.x, vel.y, 0});
  }
  StartTask(IeHide(1.f));
}

void TntHit::Active(bool b) { gameObject()->SetActive(b); }

void TntHit::Hit(GameObject* hitObject, Vec3) {
  // A shard that an earlier contact has already hidden reports nothing more.
  if (!gameObject()->activeSelf()) return;
  ReportHit(hitObject);
  Active(false);
}

FB_REGISTER_COMPONENT(TntHit) {
  t.Field("rigi", &TntHit::rigi);
  t.Field("collMain", &TntHit::collMain);
  t.RequireComponent<Rigidbody>("a shard flies by its body");
}
