#pragma once
// Every projectile is a pooled object with a Bullet on it: a gun takes one from its pool, places
// it, activates it and launches it; the projectile hides itself after a while or when it strikes,
// which returns it to its pool. Projectiles live on the projectile physics layer; a body part of
// the ragdoll that touches one stops it and reports the hit through Hit.
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"

namespace engine {
class Collider;
class Rigidbody;
}  // namespace engine

class Bullet : public engine::Component {
 public:
  // A collider the projectile passes through while it flies (the turret's own zone), and the
  // projectile's own collider (looked up among its children when not set).
  engine::Ref<engine::Collider> collIg;
  engine::Ref<engine::Collider> collMain;

  // Launch with a velocity; `c` (may be null) is ignored until the projectile is hidden again.
  virtual void Attack(engine::Vec2 vel, engine::Collider* c) = 0;
  // Launch as a homing projectile toward `target`.
  virtual void AttackTarget(float power, engine::Transform* target, engine::Collider* c) = 0;
  // Show or hide (activates or deactivates the object).
  virtual void Active(bool b) = 0;
  // Choose a look.
  virtual void Init(int id) = 0;
  // The projectile has struck `hitObject` (a body part) at `pos`.
  virtual void Hit(engine::GameObject* hitObject, engine::Vec3 pos) = 0;

  // How many times a hit was taken (not ignored) since the scene started; for the "hit" event
  // and tests.
  int hitsTaken() const { return _hitsTaken; }

  void Awake() override;
  unsigned frameCalls() const override { return 0; }

 protected:
  // The shared straight launch of arrows and rounds: body dynamic, the collider to pass
  // through ignored, pointing along the flight, moving at vel, self-hidden after `life` real
  // seconds.
  void StraightLaunch(engine::Rigidbody* body, engine::Vec2 vel, engine::Collider* c, float life);
  // Stops passing through collIg (when hidden).
  void StopIgnoring();
  // Hides the object after `seconds` of real time (cancelled when it is hidden earlier).
  engine::Task IeHide(float seconds);
  // Reports a hit on a body part: the "hit" event with the projectile's kind and the part.
  void ReportHit(engine::GameObject* hitObject);
  // The first contact of a projectile that hides on any contact: a body part's own handler must
  // still see the contact in this step's callbacks, so the hiding waits for the next step.
  void HideAfterContacts();
  bool hidePending() const { return _bHidePending; }
  // Hides now when a contact asked for it (from FixedUpdate and Update of the projectile).
  void ApplyPendingHide();

  int _hitsTaken = 0;
  bool _bHidePending = false;
};
