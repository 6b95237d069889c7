#pragma once
// A level turret: a bow, a rocket launcher or a gun placed in a map. Once it has fired it counts
// its shots down, one every timerShot game seconds, until countShot is spent; the map's reset
// refills the count. While a collider stays inside its trigger zone, its projectiles pass
// through that collider.
#include "engine/core/Object.h"
#include "engine/physics/Physics.h"

class Gun : public engine::Component {
 public:
  engine::Ref<engine::Transform> target;
  float rangeAttack = 20;
  float countShot = 10;
  float timerShot = 1;
  engine::Ref<engine::Collider> coll;
  float localCountShot = 0;
  bool bMuteSound = false;

  // Puts the turret back at rest with its shots refilled (the map's reset action).
  void ResetGun() { ResetShot(); }
  // Starts firing.
  void Shot();

  virtual void ResetShot() = 0;
  virtual void Attack() = 0;

  // Share of the wait before the next shot that has passed (0 at a shot, 1 at the next), while
  // firing; 0 otherwise. The turret's wind-up follows it.
  float windUp() const;
  bool firing() const { return _bFiring; }

  void OnTriggerStay(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;

 protected:
  engine::Task IeShot();
  // Stops firing (the turret's tasks end).
  void StopFiring();
  float _timer = 0;
  bool _bFiring = false;
};
