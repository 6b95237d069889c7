#pragma once
// One pooled explosion: a fireball that fades to smoke, debris, a shake of the camera that grows
// as the explosion is nearer the middle of the view, and a fan of invisible shards (the TNT
// shards of the projectile pools) that carry the explosion's damage and push. It returns to its
// pool (inactive) 5 s of game time after it went off.
#include <functional>

#include "engine/core/Object.h"

namespace engine {
class ParticleSystem;
}
class DirectionTNT;

class EffectTnt : public engine::Component {
 public:
  engine::ParticleSystem* parS = nullptr;   // the burst (on this object)
  engine::Ref<engine::Transform> posStart;  // where the shards start
  float fSpeed = 60;                        // shard speed
  engine::Ref<DirectionTNT> directionTnt;
  // The blast's bright flash (a child that plays as the effect shows). Under reduced flashes it
  // stays dark when the game has flashed three times in the last second; the blast still goes off.
  engine::Ref<engine::GameObject> flash;
  // Distance from the middle of the view at which an explosion no longer shakes it.
  float shakeRange = 30;

  // Goes off: calls a (when given), plays the burst, throws the shards; back to the pool after 5 s.
  void Play(std::function<void()> a);
  bool busy() const { return gameObject()->activeSelf(); }
  // How hard an explosion this far from the middle of the view shakes it (0..1).
  static float ShakeStrength(float distance, float range);

  void Awake() override;
  unsigned frameCalls() const override { return 0; }

 private:
  engine::Task Explode(std::function<void()> a);
  void FireShards();
};
