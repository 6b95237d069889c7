#pragma once
// A decoration that sticks to what a projectile struck: the stuck-arrow sprite in a body part or
// in the ground. Pooled like the projectiles.
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class Collider;
class SpriteRenderer;
}  // namespace engine

class ObFollow : public engine::Component {
 public:
  virtual void Active(bool b) = 0;
  // Loose and hidden.
  virtual void Break() = 0;
  // `bPlayer`: it rides on a body part (its collider on); parent may be null; pose copied from
  // `sync`.
  virtual void SetUp(bool bPlayer, engine::Transform* parent, engine::Transform& sync) = 0;
  // Hides after `timer` game seconds.
  virtual void Disable(float timer) = 0;
  virtual void SetColor(engine::Color color) = 0;
};

class ArrowSprite : public ObFollow {
 public:
  // Arrows that stay stuck in one body part at most; a part full of them takes a hit without a
  // new one (the parts keep room for this many, so sticking one allocates nothing).
  static constexpr int kMaxPerPart = 8;
  // How many stuck arrows ride on `part` now.
  static int CountOn(const engine::Transform& part);

  engine::Ref<engine::SpriteRenderer> spr;

  void Active(bool b) override;
  void Break() override;
  void SetUp(bool bPlayer, engine::Transform* parent, engine::Transform& sync) override;
  void Disable(float timer) override;
  void SetColor(engine::Color color) override;

  engine::Collider* collider() const { return _collider.get(); }

  void Awake() override;
  unsigned frameCalls() const override { return 0; }

 private:
  engine::Task IeDisable(float timer);
  void Bind();
  bool _bound = false;
  engine::Ref<engine::Collider> _collider;
  // Where it lives when it rides on nothing: its pool (the scene's root list never has to grow).
  engine::Ref<engine::Transform> _home;
};
