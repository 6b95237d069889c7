#pragma once
// An invisible shard of an explosion: flies straight without gravity for 1 s; its contact with a
// body part deals the blast's damage and push, and hides it.
#include "game/weapons/Bullet.h"

class TntHit : public Bullet {
 public:
  engine::Ref<engine::Rigidbody> rigi;

  void Attack(engine::Vec2 vel, engine::Collider* c) override;
  void AttackTarget(float, engine::Transform*, engine::Collider*) override {}
  void Active(bool b) override;
  void Init(int) override {}
  void Hit(engine::GameObject* hitObject, engine::Vec3 pos) override;

  void Awake() override;
};
