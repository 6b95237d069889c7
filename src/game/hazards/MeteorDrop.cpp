#include "game/hazards/MeteorDrop.h"

#include "engine/core/Content.h"
#include "engine/core/Registry.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/ParticleSystem.h"
#include "game/flow/BadLogic.h"
#include "game/flow/MapConfigScript.h"
#include "game/flow/PlayerControlManager.h"
#include "game/hazards/EffectTnt.h"
#include "game/hazards/MeteoChil.h"
#include "game/ragdoll/CollisionControl.h"
#include "game/ragdoll/PlayerMovement.h"

using namespace engine;

float MeteorDrop::triggerX() const { return transform().position().x - lead; }

void MeteorDrop::Start() {
  Spawn();
  if (_registered) return;
  GameObject* root = gameObject();
  while (root->parentObject()) root = root->parentObject();
  // Where the meteors' explosions go when they land: room for all of them now, not in play.
  root->ReserveChildren(root->GetComponentsInChildren<MeteorDrop>(true).size());
  if (auto* map = root->GetComponent<MapConfigScript>()) {
    _registered = true;
    _map = root->ref();
    _resetId = map->RegisterAction([self = this, alive = std::weak_ptr(aliveToken())] {
      if (!alive.expired()) self->ResetScene();
    });
  }
}

void MeteorDrop::OnDestroy() {
  if (!_registered) return;
  if (auto* root = _map.get())
    if (auto* map = root->GetComponent<MapConfigScript>()) map->RemoveAction(_resetId);
}

void MeteorDrop::Spawn() {
  if (_meteor) return;
  const Template* t = Content::TryLoad(meteor);
  if (!t) return;
  GameObject* m = Content::Instantiate(*t, &transform(), transform().position());
  auto* chil = m->GetComponent<MeteoChil>();
  EffectTnt* e = chil ? chil->tnt.get() : nullptr;
  // Woken once now, so that the drop and the landing in play set nothing up (a query of the small
  // world builds the meteor's shape at once).
  m->SetActive(true);
  Physics2D::Raycast(transform().position().xy(), {0, -1}, 0.01f);
  if (e) {
    e->gameObject()->SetActive(true);
    for (auto* ps : e->GetComponentsInChildren<ParticleSystem>(true)) {
      ps->Play();
      ps->Stop();
      ps->Clear();
    }
    e->gameObject()->SetActive(false);
  }
  m->SetActive(false);
  _meteor = m->ref();
  _explosion = e ? e->gameObject()->ref() : Ref<GameObject>();
  _dropped = false;
}

void MeteorDrop::Update() {
  if (_dropped || !_meteor || !BadLogic::playing) return;
  auto* pcm = PlayerControlManager::Instance;
  PlayerMovement* pm = pcm ? pcm->playerMovement : nullptr;
  if (!pm || pm->collisionControls.size() < 2 || !pm->collisionControls[1]) return;
  if (pm->collisionControls[1]->transform().position().x >= triggerX()) Drop();
}

void MeteorDrop::Drop() {
  GameObject* m = _meteor.get();
  if (!m) return;
  _dropped = true;
  m->SetActive(true);
  if (auto* rb = m->GetComponent<Rigidbody2D>()) rb->SetVelocity(velocity);
}

void MeteorDrop::ResetScene() {
  // A meteor that fell is spent (landed or still falling): it goes, with its explosion, which
  // left it for the map when it landed, and a fresh one takes its place.
  if (_dropped || !_meteor) {
    if (GameObject* e = _explosion.get()) Object::Destroy(e);
    if (GameObject* m = _meteor.get()) Object::Destroy(m);
    _meteor = Ref<GameObject>();
    _explosion = Ref<GameObject>();
    _dropped = false;
    Spawn();
  }
}

FB_REGISTER_COMPONENT(MeteorDrop) {
  t.Field("meteor", &MeteorDrop::meteor);
  t.Field("lead", &MeteorDrop::lead);
  t.Field("velocity", &MeteorDrop::velocity);
}
