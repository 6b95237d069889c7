#pragma once
// The single entry point of the particle effects: dust, blood, saw blood, joint-break bursts,
// gears, the vehicle steam, wind streaks and the explosion pools. Every effect is pre-created
// and recycled; a request that finds no free effect is dropped. Blood follows the player's blood
// setting: none when it is off, and the cartoon pool (bright stars, no red) in place of every
// kind of blood when it is cartoon.
#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/ParticleSystem.h"

class CreateObjectPooling;
class ZoneEffect;
class ParBloodBreak;
class EffectTnt;

class EffectManager : public engine::Component {
 public:
  static inline EffectManager* Instance = nullptr;

  engine::Ref<CreateObjectPooling> dusts, bloods, gears, bloodSaw, bloodsBreak;
  engine::Ref<CreateObjectPooling> bloodsCartoon;  // the cartoon setting's blood, for every kind
  std::vector<engine::Ref<ZoneEffect>> zoneEffects;        // collected from the children at set-up
  std::vector<engine::Ref<ParBloodBreak>> parBloodBreaks;  // collected from the children at set-up
  engine::Ref<engine::ParticleSystem> parSteam;
  // The explosion pools, small and large.
  std::vector<engine::Ref<EffectTnt>> tnt1, tnt3;

  void PlayDust(engine::Vec3 pos);
  void PlayBlood(engine::Vec3 pos, engine::Transform* target, engine::Vec3 dir);
  void PlayBloodSaw(engine::Vec3 pos, engine::Transform* target, engine::Vec3 dir);
  void PlayBloodBreak(engine::Vec3 pos, engine::Transform* target, float localAnlge);
  void PlayGear(engine::Vec3 pos);
  void PlayerParSteam(engine::Vec3 pos);
  void PlayZoneEffect(engine::Vec2 start, engine::Vec2 target, float speed);
  // An explosion from tnt1 (id 1) or tnt3 (any other id): the first idle one in order goes off
  // at pos and calls a; when all are busy nothing happens and a is not called.
  void Play1Tnt(int id, engine::Vec3 pos, std::function<void()> a);
  void InitColor(engine::Color color);
  void ResetPool();

  bool playedSteam() const { return _bPlaySteam; }
  // The blood effect's world angle for a hit direction: atan2(-dir.y, -dir.x) in degrees.
  static float BloodAngle(engine::Vec3 dir);

  void Awake() override;
  void OnDestroy() override;
  unsigned frameCalls() const override { return 0; }

 private:
  // The pool a blood request of this kind takes from under the current setting (null: none).
  CreateObjectPooling* BloodPool(CreateObjectPooling* full) const;
  bool _bPlaySteam = false;
};
