#pragma once
// A turret of a level map: a bow (arrows), a rocket launcher (homing rockets) or a gun (one round
// per barrel). A game second after the level starts it aims at the ragdoll's head and keeps
// turning to face it; the first time the ragdoll comes within rangeAttack it fires countShot shots,
// each at the next body part in turn (0, 1, ..., 13, 0, ...), and then only aims until the map is
// reset.
#include <vector>

#include "engine/audio/AudioSource.h"
#include "game/weapons/Gun.h"
#include "game/weapons/ObjectType.h"

class MapConfigScript;

class BowScript : public Gun {
 public:
  ObjectType objectType = ObjectType::Bow;
  float force = 20;  // projectile speed
  std::vector<engine::Ref<engine::Transform>> posStart;  // the barrels
  engine::Ref<engine::AudioSource> ads;

  void ResetShot() override;
  void Attack() override;

  bool synced() const { return _bSync; }
  bool shotStarted() const { return _bShot; }
  int idTarget() const { return _idTarget; }

  void Start() override;
  void OnDestroy() override;
  void Update() override;
  unsigned frameCalls() const override { return kUpdate; }

 private:
  engine::Task IeSync();
  engine::Task IeBarrel(int barrel, engine::Vec2 dir, float delay);
  // Fires one projectile from a barrel: the "shot" event and the sound (on screen, sound on).
  void Fired(engine::Vec3 at, const char* kind);
  engine::Transform* Part(int id) const;
  bool _bSync = false;
  bool _bShot = false;
  int _idTarget = 0;
  bool _started = false;
  int _resetAction = 0;
  engine::Ref<MapConfigScript> _map;
};
