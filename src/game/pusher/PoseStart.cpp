/*
 * Registers the poses by name and gives a pose's name back. Both lists must agree, and renaming a
 * pose changes its stored key.
 */
#include "game/pusher/PoseStart.h"

#include "engine/core/Registry.h"

FB_REGISTER_ENUM(PoseStart, {{"KickA", 0}, {"BoxingA", 1}, {"KickB", 2}, {"BoxingB", 3}, {"KickC", 4}})

const char* PoseStartName(PoseStart p) {
  switch (p) {
    case PoseStart::KickA: return "KickA";
    case PoseStart::BoxingA: return "BoxingA";
    case PoseStart::KickB: return "KickB";
    case PoseStart::BoxingB: return "BoxingB";
    case PoseStart::KickC: return "KickC";
  }
  return "";
}
