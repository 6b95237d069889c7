/*
 * Supplies the launch, hit report and hiding that projectile classes share. StraightLaunch opens a
 * flight and starts its time limit; the derived class ends it by calling StopIgnoring when hidden
 * and ApplyPendingHide from its frame calls.
 */
#include "game/weapons/Bullet.h"

#include <cmath>

#include "engine/core/Events.h"
#include "engine/physics/Physics.h"
#include "game/hazards/HitKind.h"
#include "game/ragdoll/CollisionControl.h"

using namespace engine;

void Bullet::Awake() {
  if (!collMain.get())
    if (auto* c = GetComponentInChildren<Collider>(true)) collMain = c->ref<Collider>();
}

void Bullet::StraightLaunch(Rigidbody* body, Vec2 vel, Collider* c, float life) {
  if (body) body->isKinematic = false;
  // A contact handled after the projectile was already hidden can leave this set, and it would cut
  // the new flight short.
  _bHidePending = false;
  if (c) {
    // Restores the previous pair before collIg is overwritten; after that nothing here could undo
    // it.
    StopIgnoring();
    collIg = c->ref<Collider>();
    if (auto* own = collMain.get()) Physics::IgnoreCollision(c, own, true);
  }
  transform().SetRotation(Quat::Euler(0, 0, Mathf::Atan2(vel.y, vel.x) * Mathf::Rad2Deg));
  if (body) body->SetVelocity({vel.x, vel.y, 0});
  StartTask(IeHide(life));
}

void Bullet::StopIgnoring() {
  if (auto* c = collIg.get())
    if (auto* own = collMain.get()) Physics::IgnoreCollision(c, own, false);
  collIg.reset();
}

Task Bullet::IeHide(float seconds) {
  co_await WaitRealSeconds(seconds);
  Active(false);
}

void Bullet::ReportHit(GameObject* hitObject) {
  ++_hitsTaken;
  auto* part = hitObject ? hitObject->GetComponent<CollisionControl>() : nullptr;
  // The part is -1 when the struck object has no CollisionControl.
  EventLog::Emit("hit", {{"kind", HitByName(HitKind::Of(gameObject()))}, {"part", part ? part->iD : -1}});
}

void Bullet::HideAfterContacts() { _bHidePending = true; }

void Bullet::ApplyPendingHide() {
  if (!_bHidePending) return;
  _bHidePending = false;
  Active(false);
}
