/*
 * Carries an arrow from launch to impact, with two flags that limit a flight to one handled
 * collision and one reported hit. Attack clears both and leaves the launch to StraightLaunch.
 * OnCollisionEnter deals with the arrow's own contact and asks for a delayed hide, which
 * FixedUpdate or Update carries out. Hit comes separately, from the struck body part by way of
 * BulletContainer, and works whether it runs before or after the arrow's own callback.
 */
#include "game/weapons/ArrowScript.h"

#include "engine/physics/Physics.h"
#include "game/flow/PhysicsNames.h"
#include "game/presentation/CameraControl.h"
#include "game/presentation/SoundScript.h"
#include "game/weapons/BulletContainer.h"
#include "game/weapons/ObFollow.h"

using namespace engine;

namespace {
bool OnScreen(Vec3 p) { return CameraControl::Instance && CameraControl::Instance->BCheckTarget(p); }

void PlayThunk() {
  if (auto* s = SoundScript::Instance) s->_PlayClipBullets(0);
}

// A stuck-arrow sprite in the arrow's place: on a body part (its collider on) or free-standing.
void StickSprite(bool onPlayer, Transform* parent, Transform& arrow) {
  auto* bc = BulletContainer::Instance;
  ObFollow* sprite = bc ? bc->ArrowHit() : nullptr;
  if (!sprite) return;
  // Placed before it is shown, so the sprite does not appear where it was last used.
  sprite->SetUp(onPlayer, parent, arrow);
  sprite->Active(true);
}
}  // namespace

void ArrowScript::Awake() {
  Bullet::Awake();
  if (!rg2d.get())
    if (auto* b = GetComponent<Rigidbody>()) rg2d = b->ref<Rigidbody>();
}

void ArrowScript::Attack(Vec2 vel, Collider* c) {
  _bHited = false;
  StraightLaunch(rg2d.get(), vel, c, 4.f);
  _bAttack = false;
}

void ArrowScript::Active(bool b) { gameObject()->SetActive(b); }

void ArrowScript::OnDisable() {
  _bHited = false;
  _bHidePending = false;
  // The arrow is pooled: without this it would go on passing through the last turret's collider in
  // a later flight.
  StopIgnoring();
}

void ArrowScript::OnCollisionEnter(const Collision& c) {
  if (_bAttack) return;
  _bAttack = true;
  GameObject* other = c.collider ? c.collider->gameObject() : nullptr;
  if (other && other->layer == Layers::Ground && objectType == ObjectType::Bow) {
    if (OnScreen(transform().position())) PlayThunk();
    Vec3 self = transform().position();
    Vec3 toward = (other->transform.position() - self).normalized();
    // Shifts the arrow 0.1 units toward the ground object's position before the sprite copies its
    // place. From (0, 1) with the ground object at (0, -4) it ends at (0, 0.9).
    transform().SetPosition(self + toward * 0.1f);
    if (auto* b = rg2d.get()) {
      b->SetVelocity(Vec3::zero());
      b->isKinematic = true;
    }
    StickSprite(false, nullptr, transform());
  }
  // A body part's own handler sees this contact in the same round of callbacks and reports the
  // hit; the arrow leaves once that round is over.
  HideAfterContacts();
}

void ArrowScript::Hit(GameObject* hitObject, Vec3 pos) {
  // For a bow's arrow the flag blocks a second body part touched in the same flight. Other arrows
  // do not set it; they hide at once, so the activeSelf test stops their second hit.
  if (_bHited || !gameObject()->activeSelf()) return;
  if (objectType != ObjectType::Bow) {
    ReportHit(hitObject);
    Active(false);
    return;
  }
  _bHited = true;
  ReportHit(hitObject);
  transform().SetPosition(pos);
  if (auto* b = rg2d.get()) {
    b->SetVelocity(Vec3::zero());
    b->isKinematic = true;
  }
  // A part that already carries kMaxPerPart visible sprites gets no more, but the hit has been
  // reported all the same.
  if (hitObject && ArrowSprite::CountOn(hitObject->transform) < ArrowSprite::kMaxPerPart)
    StickSprite(true, &hitObject->transform, transform());
  if (OnScreen(pos)) PlayThunk();
}

FB_REGISTER_ENUM(ObjectType, {{"None", 0}, {"Bow", 1}, {"Rocket", 2}, {"Ammo", 3}})

FB_REGISTER_COMPONENT(ArrowScript) {
  t.Field("objectType", &ArrowScript::objectType);
  t.Field("rg2d", &ArrowScript::rg2d);
  t.Field("collMain", &ArrowScript::collMain);
  t.RequireComponent<Rigidbody>("an arrow flies by its body");
}
