#pragma once
// A round of a gun: flies straight and hides on its first contact or after 4 s. It carries
// several looks (listAmmo) of which Init shows one.
#include <vector>

#include "game/weapons/Bullet.h"

class GunAmmo : public Bullet {
 public:
  engine::Ref<engine::Rigidbody> rg2d;
  std::vector<engine::Ref<engine::GameObject>> listAmmo;

  void Attack(engine::Vec2 vel, engine::Collider* c) override;
  void AttackTarget(float, engine::Transform*, engine::Collider*) override {}
  void Active(bool b) override;
  void Init(int id) override;
  void Hit(engine::GameObject* hitObject, engine::Vec3 pos) override;

  bool attacked() const { return _bAttack; }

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
