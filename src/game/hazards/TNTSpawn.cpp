/*
 * Sizes the block first and then drops it onto the ground with a ray.
 */
#include "game/hazards/TNTSpawn.h"

#include "engine/core/Registry.h"
#include "engine/physics/Physics.h"
#include "game/flow/PhysicsNames.h"

using namespace engine;

void TNTSpawn::Start() {
  GameObject* root = gameObject();
  while (root->parentObject()) root = root->parentObject();
  float rx = root->transform.localScale().x;
  // Guards the division. A map scale of 0.5 gives a local scale of 4, which the map brings back to
  // 2.
  if (rx != 0) {
    float s = 2.f / rx;
    transform().SetLocalScale({s, s, s});
  }
  // Brings the physics world up to date with moved transforms before the ray is cast.
  Physics::SyncTransforms();
  RaycastHit hit;
  Vec3 p = transform().position();
  if (Physics::Raycast(p, {0, -1, 0}, 10.f, Layers::GroundMask, hit))
    transform().SetPosition({hit.point.x, hit.point.y + rangeY, 0});
}

FB_REGISTER_COMPONENT(TNTSpawn) { t.Field("rangeY", &TNTSpawn::rangeY); }
