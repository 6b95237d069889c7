#pragma once
// An arrow: flies straight, points along its flight and hides itself after 4 s. A bow's arrow
// that strikes the ground or a body part leaves a stuck-arrow sprite where it stopped (riding on
// the part); any other arrow just disappears on its first contact.
#include "game/weapons/Bullet.h"
#include "game/weapons/ObjectType.h"

class ArrowScript : public Bullet {
 public:
  ObjectType objectType = ObjectType::Bow;
  engine::Ref<engine::Rigidbody> rg2d;

  void Attack(engine::Vec2 vel, engine::Collider* c) override;
  void AttackTarget(float, engine::Transform*, engine::Collider*) override {}
  void Active(bool b) override;
  void Init(int) override {}
  void Hit(engine::GameObject* hitObject, engine::Vec3 pos) override;

  bool attacked() const { return _bAttack; }
  bool hited() const { return _bHited; }

  void Awake() override;
  void OnDisable() override;
  void FixedUpdate() override { ApplyPendingHide(); }
  void Update() override { ApplyPendingHide(); }
  void OnCollisionEnter(const engine::Collision& c) override;
  unsigned frameCalls() const override { return kFixedUpdate | kUpdate; }

 private:
  bool _bAttack = false;
  bool _bHited = false;
};
