/*
 * Gathers a map's background rectangles and keeps the actions that put its parts back. bgInits
 * searches the children once, and RenewBound and RegisterBackGround both walk that list. Callers
 * that move a map renew the bounds before registering them. ResetMap runs the registered actions
 * in the order they were added.
 */
#include "game/flow/MapConfigScript.h"

#include <algorithm>

#include "engine/core/Registry.h"
#include "engine/physics/Physics.h"
#include "game/flow/PhysicsNames.h"
#include "game/presentation/BGInit.h"
#include "game/presentation/CameraControl.h"
#include "game/presentation/Levelbackground.h"

using namespace engine;

void MapConfigScript::Awake() {
  ListReset.clear();
  // Blades turn on axles among the level's ground and props: they meet only what flies.
  for (int blade : {Layers::Blade, Layers::Blade2})
    for (int still : {Layers::Default, Layers::Ground}) Physics::IgnoreLayerCollision(blade, still);
  bgInits();
}

const std::vector<BGInit*>& MapConfigScript::bgInits() {
  if (!_bgLooked) {
    // Set even when nothing is found, so a map without backgrounds is not searched again.
    // Reserving here lets RegisterBackGround refill both lists without growing them.
    _bgLooked = true;
    _bgInits = GetComponentsInChildren<BGInit>(true);
    _mins.reserve(_bgInits.size());
    _maxs.reserve(_bgInits.size());
  }
  return _bgInits;
}

int MapConfigScript::RegisterAction(std::function<void()> a) {
  // Ids only go up and are not reused, so an old id cannot remove a newer action.
  int id = _nextActionId++;
  ListReset.push_back({id, std::move(a)});
  return id;
}

void MapConfigScript::RemoveAction(int id) {
  auto it = std::find_if(ListReset.begin(), ListReset.end(), [id](const ResetAction& r) { return r.id == id; });
  if (it != ListReset.end()) ListReset.erase(it);
}

void MapConfigScript::ResetMap() {
  // An action may register or remove others while running: walk a copy.
  auto copy = ListReset;
  for (auto& a : copy)
    if (a.action) a.action();
}

void MapConfigScript::RenewBound() {
  for (auto* b : bgInits())
    if (b) b->ReNewBound();
}

void MapConfigScript::RegisterBackGround() {
  _mins.clear();
  _maxs.clear();
  for (auto* b : bgInits()) {
    if (!b) continue;
    _mins.push_back(b->min);
    _maxs.push_back(b->max);
  }
  Levelbackground* lb = nullptr;
  if (auto* cam = CameraControl::Instance)
    if (auto* go = cam->levelbackground.get()) lb = go->GetComponent<Levelbackground>();
  // The camera's own background wins; the global instance is the fallback.
  if (!lb) lb = Levelbackground::Instance;
  if (lb) lb->RandomBg(_mins, _maxs, 4);
}

FB_REGISTER_COMPONENT(MapConfigScript) {
  t.Field("maxScore", &MapConfigScript::maxScore);
  t.Field("modePlay", &MapConfigScript::modePlay);
  t.Field("modeBreakCar", &MapConfigScript::modeBreakCar);
  t.Field("posStart", &MapConfigScript::posStart);
}
