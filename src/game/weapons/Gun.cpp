/*
 * Runs a turret's countdown: Shot starts a task that calls the derived turret's Attack until the
 * shots are spent, while the trigger callbacks keep one collider of the zone in coll.
 */
#include "game/weapons/Gun.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "game/flow/PhysicsNames.h"

using namespace engine;

void Gun::Shot() { StartTask(IeShot()); }

Task Gun::IeShot() {
  _timer = 0;
  _bFiring = true;
  while (countShot > 0) {
    _timer += Time::deltaTime;
    // The excess is dropped: with timerShot 1 and frames of 0.4 s, shots come 1.2 s apart.
    if (_timer >= timerShot) {
      Attack();
      _timer = 0;
      countShot -= 1;
    }
    if (countShot <= 0) break;
    co_await NextFrame();
  }
  _bFiring = false;
}

float Gun::windUp() const {
  if (!_bFiring || timerShot <= 0) return 0;
  return std::clamp(_timer / timerShot, 0.f, 1.f);
}

void Gun::StopFiring() {
  // A stopped IeShot never reaches its last line, so the flag is cleared here.
  StopAllTasks();
  _bFiring = false;
}

void Gun::OnTriggerStay(Collider& other) {
  // Its own projectiles pass through the zone as they leave; they are not what it must ignore.
  if (other.gameObject()->layer == Layers::Projectile) return;
  if (coll.get() != &other) coll = other.ref<Collider>();
}

void Gun::OnTriggerExit(Collider& other) {
  if (coll.get() == &other) coll.reset();
}
