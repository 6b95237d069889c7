/*
 * Takes a block from armed to exploded and back. A contact that passes Breaks on screen starts the
 * effect and sets _bPlayed, which blocks further contacts; the effect is handed CallBack, which
 * hides the block. ResetScene, registered with the map at the root of the hierarchy, undoes both.
 */
#include "game/hazards/TNTScript.h"

#include "engine/core/Events.h"
#include "engine/core/Registry.h"
#include "engine/physics/Physics.h"
#include "game/flow/MapConfigScript.h"
#include "game/flow/PhysicsNames.h"
#include "game/hazards/HazardCalls.h"
#include "game/presentation/EffectManager.h"
#include "game/presentation/SoundScript.h"

using namespace engine;

void TNTScript::Start() {
  // One registration per block: a second would overwrite _resetId, and OnDestroy could then remove
  // only the later one.
  if (_registered) return;
  GameObject* root = gameObject();
  while (root->parentObject()) root = root->parentObject();
  if (auto* map = root->GetComponent<MapConfigScript>()) {
    _registered = true;
    _map = root->ref();
    // The map may still hold this action after the block is gone, so the token is checked before
    // self is touched.
    _resetId = map->RegisterAction([self = this, alive = std::weak_ptr(aliveToken())] {
      if (!alive.expired()) self->ResetScene();
    });
  }
}

void TNTScript::OnDestroy() {
  if (!_registered) return;
  if (auto* root = _map.get())
    if (auto* map = root->GetComponent<MapConfigScript>()) map->RemoveAction(_resetId);
}

bool TNTScript::Breaks(float relativeSpeed, int otherLayer) const {
  return relativeSpeed > breakForce || otherLayer == Layers::VehicleHurt;
}

void TNTScript::OnCollisionEnter(const Collision& c) {
  if (_bPlayed || !c.collider) return;
  if (!Breaks(c.relativeVelocity.magnitude(), c.collider->gameObject()->layer)) return;
  // Returns before _bPlayed is set, so a hit off screen does not use the block up.
  if (!Hazards::OnScreen(transform().position())) return;
  Vec3 at = posEffect ? posEffect->position() : transform().position();
  if (auto* e = EffectManager::Instance) e->Play1Tnt(id, at, [this] { CallBack(); });
  if (auto* s = SoundScript::Instance) s->_PlayClipHitExplo(id == 1 ? 0 : 1);
  _bPlayed = true;
}

void TNTScript::CallBack() {
  EventLog::Emit("explosion", {{"name", name()}});
  gameObject()->SetActive(false);
}

void TNTScript::ResetScene() {
  _bPlayed = false;
  gameObject()->SetActive(true);
}

FB_REGISTER_COMPONENT(TNTScript) {
  t.Field("breakForce", &TNTScript::breakForce);
  t.Field("posEffect", &TNTScript::posEffect);
  t.Field("id", &TNTScript::id);
  t.Require("posEffect");
  t.Operation("CallBack", &TNTScript::CallBack);
  t.Operation("ResetScene", &TNTScript::ResetScene);
}
