/*
 * Plays a panel's show and hide animations by activating the object, enabling its animator and
 * firing a trigger; DisableAnim may have switched the animator off, so both calls enable it before
 * the trigger.
 */
#include "game/presentation/FadeScript.h"

#include "engine/core/Registry.h"

using namespace engine;

void FadeScript::showFade() {
  gameObject()->SetActive(true);
  if (auto* a = anim.get()) {
    a->SetEnabled(true);
    a->SetTrigger("show");
  }
}

void FadeScript::hideFade() {
  gameObject()->SetActive(true);
  if (auto* a = anim.get()) {
    a->SetEnabled(true);
    a->SetTrigger("hide");
  }
}

void FadeScript::DisableAnim() {
  if (auto* a = anim.get()) a->SetEnabled(false);
}

FB_REGISTER_COMPONENT(FadeScript) {
  t.Field("anim", &FadeScript::anim);
  t.Operation("showFade", &FadeScript::showFade);
  t.Operation("hideFade", &FadeScript::hideFade);
  t.Operation("DisableAnim", &FadeScript::DisableAnim);
}
