#pragma once
// What a body part struck, as the score reports it (the "by" of each "points" event). Content
// puts a HitKind on every hazard and projectile; a body part looks for one on the object it
// touched or on that object's ancestors. Without one, the ground layer reads "ground", the
// pusher's layer "pusher", a hit inside a wind zone "wind" and anything else "obstacle".
#include "engine/core/Object.h"

enum class HitBy {
  Ground = 0,
  Obstacle,
  Saw,
  Fan,
  Block,
  Bumper,
  Pull,
  Wind,
  Arrow,
  Rocket,
  Bullet,
  Shard,
  Pusher,
  Vehicle,
  Ultimate,
};

// The name of a kind as events and content spell it ("ground", "saw", ...).
const char* HitByName(HitBy by);

class HitKind : public engine::Component {
 public:
  HitBy kind = HitBy::Obstacle;

  // The kind of `other` (the touched collider's object): the nearest HitKind on it or an
  // ancestor; else wind when the part is inside a wind zone, ground for the ground layer,
  // pusher for the pusher's layer, obstacle otherwise.
  static HitBy Of(const engine::GameObject* other, bool inWindZone = false);

  unsigned frameCalls() const override { return 0; }
};
