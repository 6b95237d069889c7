/*
 * Hands out projectiles and effects from seven pools and passes a body part's report of a strike
 * on to the projectile. Awake starts two of the pools; the other five wait until RegisterBullet is
 * called for a weapon type, as a turret does in its Start. The getters return the pool's current
 * element, while the reset and the totals go through the pools and skip those that are not set.
 */
#include "game/weapons/BulletContainer.h"

#include "engine/core/Registry.h"
#include "engine/physics/Physics.h"
#include "game/flow/PhysicsNames.h"
#include "game/ragdoll/CollisionControl.h"
#include "game/weapons/Bullet.h"

using namespace engine;

namespace {
// The return type follows the pool's own Current, so one helper serves pools of different
// elements. An unset pool gives null, which callers must test for, as BowScript does before
// firing.
template <class P>
auto CurrentOf(Ref<P>& pool) -> decltype(pool.get()->Current()) {
  P* p = pool.get();
  return p ? p->Current() : nullptr;
}

void StartPool(PoolBase* p) {
  if (p) p->_Start();
}
}  // namespace

void BulletContainer::Awake() {
  if (!Instance) Instance = this;
  // A second container stops here: it starts no pools and does not replace the handler of the
  // first.
  if (Instance != this) return;
  // Projectiles never meet one another.
  Physics::IgnoreLayerCollision(Layers::Projectile, Layers::Projectile, true);
  // A body part that stops a projectile tells it where it struck.
  CollisionControl::onProjectileHit = [](GameObject* projectile, CollisionControl* part, Vec3 point) {
    if (!projectile || !part) return;
    if (auto* b = projectile->GetComponent<Bullet>()) b->Hit(part->gameObject(), point);
  };
  StartPool(poolTtnHit.get());
  StartPool(poolGunAmmo.get());
}

void BulletContainer::OnDestroy() {
  if (Instance != this) return;
  Instance = nullptr;
  // The handler is static and would otherwise stay installed after the container is gone. The test
  // above keeps a second container from removing the first one's handler.
  CollisionControl::onProjectileHit = nullptr;
}

// Called once by each turret, so two turrets of one type reach _Start on the same pools twice;
// _Start has to bear repeated calls.
void BulletContainer::RegisterBullet(ObjectType t) {
  switch (t) {
    case ObjectType::Rocket:
      StartPool(poolRocket.get());
      // The effect pool is started with its projectile's pool, so both are set up before the first
      // shot lands.
      StartPool(poolEffectRocket.get());
      break;
    case ObjectType::Bow:
      StartPool(poolArrow.get());
      StartPool(poolArrowHit.get());
      break;
    case ObjectType::Ammo:
      // Made now rather than one by one in flight, so that firing allocates nothing.
      StartPool(poolAmmo.get());
      break;
    case ObjectType::None:
      break;
  }
}

Effect* BulletContainer::EffectRocket() { return CurrentOf(poolEffectRocket); }
Bullet* BulletContainer::Ammo() { return CurrentOf(poolAmmo); }
Bullet* BulletContainer::Arrow() { return CurrentOf(poolArrow); }
Bullet* BulletContainer::Rocket() { return CurrentOf(poolRocket); }
Bullet* BulletContainer::GunAmmo() { return CurrentOf(poolGunAmmo); }
ObFollow* BulletContainer::ArrowHit() { return CurrentOf(poolArrowHit); }
Bullet* BulletContainer::TntHit() { return CurrentOf(poolTtnHit); }

// Unset pools stay in the array as null, so each user tests the entries.
std::array<PoolBase*, 7> BulletContainer::Pools() const {
  return {poolTtnHit.get(),   poolEffectRocket.get(), poolArrow.get(),  poolAmmo.get(),
          poolArrowHit.get(), poolRocket.get(),       poolGunAmmo.get()};
}

void BulletContainer::ResetScene() {
  for (PoolBase* p : Pools())
    if (p) p->ResetPool();
}

// Rocket effects and stuck-arrow sprites are left out because they are not projectiles: 3 arrows
// flying and 5 sprites stuck count as 3.
int BulletContainer::projectilesInFlight() const {
  int n = 0;
  for (PoolBase* p : {static_cast<PoolBase*>(poolTtnHit.get()), static_cast<PoolBase*>(poolArrow.get()),
                      static_cast<PoolBase*>(poolAmmo.get()), static_cast<PoolBase*>(poolRocket.get()),
                      static_cast<PoolBase*>(poolGunAmmo.get())})
    if (p) n += p->activeCount();
  return n;
}

int BulletContainer::totalElements() const {
  int n = 0;
  for (PoolBase* p : Pools())
    if (p) n += p->size();
  return n;
}

int BulletContainer::totalGrown() const {
  int n = 0;
  for (PoolBase* p : Pools())
    if (p) n += p->grown();
  return n;
}

FB_REGISTER_COMPONENT(BulletContainer) {
  t.Field("poolTtnHit", &BulletContainer::poolTtnHit);
  t.Field("poolEffectRocket", &BulletContainer::poolEffectRocket);
  t.Field("poolArrow", &BulletContainer::poolArrow);
  t.Field("poolAmmo", &BulletContainer::poolAmmo);
  t.Field("poolArrowHit", &BulletContainer::poolArrowHit);
  t.Field("poolRocket", &BulletContainer::poolRocket);
  t.Field("poolGunAmmo", &BulletContainer::poolGunAmmo);
  // The data must name all seven, even in a level whose turrets use just one type.
  for (const char* f : {"poolTtnHit", "poolEffectRocket", "poolArrow", "poolAmmo", "poolArrowHit", "poolRocket", "poolGunAmmo"})
    t.Require(f);
}
