#pragma once
// The scene's projectile pools, one per kind: explosion shards, rocket explosions, arrows,
// turret rounds, stuck-arrow sprites, rockets and the pusher's gun rounds. The shard and gun
// pools start with the scene; the others when the first turret that needs them starts. Also
// where a body part's projectile contact lands: the projectile is told where it struck.
#include <array>

#include "engine/core/Object.h"
#include "game/weapons/ObjectType.h"
#include "game/weapons/Pools.h"

class BulletContainer : public engine::Component {
 public:
  static inline BulletContainer* Instance = nullptr;

  engine::Ref<PoolBullet> poolTtnHit;       // explosion shards
  engine::Ref<PoolEffect> poolEffectRocket;  // rocket explosions
  engine::Ref<PoolBullet> poolArrow;
  engine::Ref<PoolBullet> poolAmmo;          // turret rounds
  engine::Ref<PoolObFollow> poolArrowHit;    // stuck-arrow sprites
  engine::Ref<PoolBullet> poolRocket;
  engine::Ref<PoolBullet> poolGunAmmo;       // the pusher's gun rounds

  // Starts the pools a turret of this kind needs.
  void RegisterBullet(ObjectType t);
  // The next free element of each pool (null only when the pool is missing from the scene).
  Effect* EffectRocket();
  Bullet* Ammo();
  Bullet* Arrow();
  Bullet* Rocket();
  Bullet* GunAmmo();
  ObFollow* ArrowHit();
  Bullet* TntHit();
  // Hides every element of every pool; the attempt controller's scene reset calls it.
  void ResetScene();
  // Projectiles out now (shards, arrows, rounds, rockets; not the stuck arrows or explosions).
  int projectilesInFlight() const;
  // Elements of all pools, and how many were made on demand after the start.
  int totalElements() const;
  int totalGrown() const;

  void Awake() override;
  void OnDestroy() override;
  unsigned frameCalls() const override { return 0; }

 private:
  std::array<PoolBase*, 7> Pools() const;
};
