#include "game/hazards/MeteoChil.h"

#include "engine/core/Events.h"
#include "engine/core/Registry.h"
#include "engine/physics/Physics2D.h"
#include "game/hazards/EffectTnt.h"

using namespace engine;

void MeteoChil::OnCollisionEnter2D(const Collision2D&) {
  if (_hit) return;
  _hit = true;
  if (auto* e = tnt.get()) {
    GameObject* root = gameObject();
    while (root->parentObject()) root = root->parentObject();
    Transform& t = e->transform();
    t.SetParent(root == gameObject() ? nullptr : &root->transform, true);
    t.SetRotation(Quat::identity());
    e->gameObject()->SetActive(true);
    EventLog::Emit("explosion", {{"name", name()}});
    e->Play(nullptr);
  }
  Object::Destroy(gameObject());
}

FB_REGISTER_COMPONENT(MeteoChil) { t.Field("tnt", &MeteoChil::tnt); }
