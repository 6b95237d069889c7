/*
 * Restarts a panel's animator for each show or hide. Neither call activates the object, so a panel
 * hidden by disableGO has to be activated by the caller.
 */
#include "game/presentation/PanelAnimator.h"

#include "engine/core/Registry.h"

using namespace engine;

void PanelAnimator::show() {
  if (auto* a = anim.get()) {
    a->SetEnabled(true);
    // Rebind comes before the trigger, so the animation starts from a fresh state machine rather
    // than from wherever the last one stopped.
    a->Rebind();
    a->SetTrigger("show");
  }
}

void PanelAnimator::hide() {
  if (auto* a = anim.get()) {
    a->SetEnabled(true);
    a->Rebind();
    a->SetTrigger("hide");
  }
}

void PanelAnimator::disableGO() { gameObject()->SetActive(false); }

void PanelAnimator::disableAnimator() {
  if (auto* a = anim.get()) a->SetEnabled(false);
}

FB_REGISTER_COMPONENT(PanelAnimator) {
  t.Field("anim", &PanelAnimator::anim);
  t.Operation("show", &PanelAnimator::show);
  t.Operation("hide", &PanelAnimator::hide);
  t.Operation("disableGO", &PanelAnimator::disableGO);
  t.Operation("disableAnimator", &PanelAnimator::disableAnimator);
}
