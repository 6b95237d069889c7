#pragma once
// A homing rocket: every frame it turns toward its target and flies at it; it has no contact
// handler of its own and keeps homing until a body part reports the hit, which sets off a
// pooled explosion where it is.
#include <vector>

#include "game/weapons/Bullet.h"

namespace engine {
class TrailRenderer;
}

class BulletRocket : public Bullet {
 public:
  engine::Ref<engine::Rigidbody> rg2d;

  void Attack(engine::Vec2, engine::Collider*) override {}
  void AttackTarget(float power, engine::Transform* target, engine::Collider* c) override;
  void Active(bool b) override;
  void Init(int) override {}
  void Hit(engine::GameObject* hitObject, engine::Vec3 pos) override;

  bool homing() const { return _bTarget; }

  void Awake() override;
  void OnDisable() override;
  void Update() override;
  unsigned frameCalls() const override { return kUpdate; }

 private:
  bool _bAttack = false;
  bool _bTarget = false;
  engine::Ref<engine::Transform> _target;
  float _power = 0;
  std::vector<engine::TrailRenderer*> _trails;  // its smoke, cleared at each launch
};
