#pragma once
// The pusher's weapon (a template under "Gun/"): its two grips, its barrels, how fast and how
// often it fires, its sound and the look of its rounds. Once the pusher's strike has broken the
// vehicle it fires volleys at the flying ragdoll: one round per barrel, the barrels a little
// apart in time, all along the aim the volley started with.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace engine {
class AudioSource;
}

class GunControl : public engine::Component {
 public:
  engine::Ref<engine::Transform> connectA;
  engine::Ref<engine::Transform> connectB;
  float timerShot = 0.3f;
  float force = 60;
  int countShot = 5;
  bool _bMuteSound = false;
  std::vector<engine::Ref<engine::Transform>> posStart;
  engine::Ref<engine::AudioSource> ads;
  int localCountShot = 0;
  int idAmmo = 0;
  float delayAmmo = 0.05f;
  // The muzzle flash shown at each barrel as it fires (one per barrel, may be missing).
  std::vector<engine::Ref<engine::GameObject>> flashes;
  // The weapon's name in the "shot" events (its template name).
  std::string weaponName;

  // Back at rest: its tasks stopped, the sound setting read again, the volleys refilled.
  void ResetGun();
  // The firing task: a volley every timerShot game seconds while countShot lasts; `a` runs on the
  // frame after the last.
  engine::Task IeShot(std::function<void()> a);
  // One volley now.
  void Attack();
  // The volleys per attack of a template's countShot (0 gives 10).
  static int VolleysOf(int countShot) { return countShot == 0 ? 10 : countShot; }

  void Awake() override;
  unsigned frameCalls() const override { return 0; }

 private:
  engine::Task Shot(int i, engine::Vec2 aim, float delay);
  engine::Task Flash(int i);
};
