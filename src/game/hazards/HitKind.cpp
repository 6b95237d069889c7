/*
 * Names what a body part struck, by the nearest HitKind up the parent chain first, then by wind,
 * then by layer.
 */
#include "game/hazards/HitKind.h"

#include "engine/core/Registry.h"
#include "game/flow/PhysicsNames.h"

using namespace engine;

namespace {
// Indexed by the value of HitBy, so the order must follow the enum, and the spelling must match
// the registration below.
constexpr const char* kNames[] = {"ground", "obstacle", "saw",    "fan",   "block",  "bumper",  "pull",    "wind",
                                  "arrow",  "rocket",   "bullet", "shard", "pusher", "vehicle", "ultimate"};
}  // namespace

const char* HitByName(HitBy by) {
  // A negative value becomes a huge size_t, so it too fails the range test and reads "obstacle".
  auto i = static_cast<size_t>(by);
  return i < std::size(kNames) ? kNames[i] : "obstacle";
}

HitBy HitKind::Of(const GameObject* other, bool inWindZone) {
  for (const GameObject* g = other; g; g = g->parentObject())
    if (auto* k = g->GetComponent<HitKind>()) return k->kind;
  // Wind is tested before the layers: a part that touches untagged ground inside a wind zone reads
  // "wind".
  if (inWindZone) return HitBy::Wind;
  if (other && other->layer == Layers::Ground) return HitBy::Ground;
  if (other && other->layer == Layers::Pusher) return HitBy::Pusher;
  return HitBy::Obstacle;
}

FB_REGISTER_ENUM(HitBy, {{"ground", 0},
                         {"obstacle", 1},
                         {"saw", 2},
                         {"fan", 3},
                         {"block", 4},
                         {"bumper", 5},
                         {"pull", 6},
                         {"wind", 7},
                         {"arrow", 8},
                         {"rocket", 9},
                         {"bullet", 10},
                         {"shard", 11},
                         {"pusher", 12},
                         {"vehicle", 13},
                         {"ultimate", 14}})

FB_REGISTER_COMPONENT(HitKind) { t.Field("kind", &HitKind::kind); }
