/*
 * Launches a pooled round and hides it on a contact or a reported hit, clearing its flight state
 * on the way back to the pool.
 */
#include "game/weapons/GunAmmo.h"

#include "engine/physics/Physics.h"

using namespace engine;

void GunAmmo::Awake() {
  Bullet::Awake();
  if (!rg2d.get())
    if (auto* b = GetComponent<Rigidbody>()) rg2d = b->ref<Rigidbody>();
}

void GunAmmo::Attack(Vec2 vel, Collider* c) {
  _bHited = false;
  StraightLaunch(rg2d.get(), vel, c, 4.f);
  // Arms the contact handler again for this flight; it reacts to the first contact only.
  _bAttack = false;
}

void GunAmmo::Active(bool b) { gameObject()->SetActive(b); }

void GunAmmo::Init(int id) {
  // An id outside the list hides every look.
  for (size_t i = 0; i < listAmmo.size(); ++i)
    if (auto* go = listAmmo[i].get()) go->SetActive(static_cast<int>(i) == id);
}

void GunAmmo::OnDisable() {
  _bHited = false;
  // A hide still pending from this flight must not cut the next one short.
  _bHidePending = false;
  StopIgnoring();
}

void GunAmmo::OnCollisionEnter(const Collision&) {
  if (_bAttack) return;
  _bAttack = true;
  HideAfterContacts();
}

void GunAmmo::Hit(GameObject* hitObject, Vec3) {
  if (!gameObject()->activeSelf()) return;
  ReportHit(hitObject);
  Active(false);
}

FB_REGISTER_COMPONENT(GunAmmo) {
  t.Field("rg2d", &GunAmmo::rg2d);
  t.Field("listAmmo", &GunAmmo::listAmmo);
  t.Field("collMain", &GunAmmo::collMain);
  t.RequireComponent<Rigidbody>("a round flies by its body");
}
