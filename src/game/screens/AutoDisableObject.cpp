/*
 * Hides the object one level up, or does nothing when there is no parent.
 */
#include "game/screens/AutoDisableObject.h"

#include "engine/core/Registry.h"

using namespace engine;

void AutoDisableObject::DisableParent() {
  if (auto* p = gameObject()->parentObject()) p->SetActive(false);
}

FB_REGISTER_COMPONENT(AutoDisableObject) { t.Operation("DisableParent", &AutoDisableObject::DisableParent); }
