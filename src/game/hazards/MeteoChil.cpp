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
  // Gone from play; destroying it here would cost the frame an allocation, so it waits out of
  // sight for its drop to clear it away at the map's reset.
  gameObject()->SetActive(false);
}

FB_REGISTER_COMPONENT(MeteoChil) {
  t.Field("tnt", &MeteoChil::tnt);
  t.Require("tnt");
}
