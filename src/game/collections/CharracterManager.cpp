/*
 * Swaps the head object shown under a parent transform. Awake finds that parent, and
 * createCharractor then builds a new head from the template, remembers it in _shown and gives it
 * the chosen sprite. Without a parent the call does nothing.
 */
#include "game/collections/CharracterManager.h"

#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Widgets.h"

using namespace engine;

void CharracterManager::Awake() {
  if (head.get()) return;
  if (Transform* t = transform().Find("head")) head = Ref<Transform>(t, t->gameObject()->aliveToken());
}

void CharracterManager::createCharractor(int index) {
  Transform* parent = head.get();
  // With the default five sprites, indexes 0 to 4 pass; others leave the shown head alone.
  if (!parent || index < 0 || index >= static_cast<int>(sprS.size())) return;
  const Template* t = Content::TryLoad(headpref);
  if (!t) return;
  // Removed only once the template has loaded, so a failed load keeps the old head on show.
  if (auto* old = _shown.get()) Object::Destroy(old);
  GameObject* go = Content::Instantiate(*t, parent, Vec3::zero());
  if (!go) return;
  go->transform.SetLocalPosition(Vec3::zero());
  _shown = Ref<GameObject>(go, go->aliveToken());
  const std::string& s = sprS[static_cast<size_t>(index)];
  if (auto* img = go->GetComponent<Image>())
    img->sprite = s;
  else if (auto* sr = go->GetComponent<SpriteRenderer>())
    sr->sprite = s;
  else
    Log::Warning("CharracterManager: head template '" + headpref + "' has neither an Image nor a sprite");
}

FB_REGISTER_COMPONENT(CharracterManager) {
  t.Field("sprS", &CharracterManager::sprS);
  t.Field("headpref", &CharracterManager::headpref);
  t.Field("head", &CharracterManager::head);
  t.Require("headpref");
  t.Operation("createCharractor", &CharracterManager::createCharractor);
}
