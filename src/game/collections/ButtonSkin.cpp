/*
 * Passes a press on to the shop's callback and switches three marker objects on request. The
 * markers are independent of each other, so the caller must turn one off when it turns another on.
 * A marker that is missing is skipped.
 */
#include "game/collections/ButtonSkin.h"

#include "engine/core/Registry.h"

using namespace engine;

namespace {
void Show(Ref<GameObject>& r, bool b) {
  if (auto* g = r.get()) g->SetActive(b);
}
void FindChild(const GameObject& go, const char* name, Ref<GameObject>& out) {
  // A marker that is already assigned wins over the child of that name.
  if (out.get()) return;
  if (Transform* t = go.transform.Find(name)) out = Ref<GameObject>(t->gameObject(), t->gameObject()->aliveToken());
}
}  // namespace

void ButtonSkin::Awake() {
  FindChild(*gameObject(), "panelLock", tLock);
  FindChild(*gameObject(), "panelSelect", tCurrent);
  FindChild(*gameObject(), "panelCanUnlock", tCanUnlock);
}

void ButtonSkin::Click() {
  if (cb) cb(id, index);
}

void ButtonSkin::Lock(bool b) { Show(tLock, b); }
void ButtonSkin::Current(bool b) { Show(tCurrent, b); }
void ButtonSkin::CanUnLock(bool b) { Show(tCanUnlock, b); }

FB_REGISTER_COMPONENT(ButtonSkin) {
  t.Field("tLock", &ButtonSkin::tLock);
  t.Field("tCurrent", &ButtonSkin::tCurrent);
  t.Field("tCanUnlock", &ButtonSkin::tCanUnlock);
  t.Field("id", &ButtonSkin::id);
  t.Operation("Click", &ButtonSkin::Click);
}
