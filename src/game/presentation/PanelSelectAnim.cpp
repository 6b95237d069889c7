/*
 * Fires the show trigger each time the object is enabled, first turning the animator back on
 * because disableAnim may have left it off since the last time.
 */
#include "game/presentation/PanelSelectAnim.h"

#include "engine/core/Registry.h"

using namespace engine;

void PanelSelectAnim::OnEnable() { show(); }

void PanelSelectAnim::show() {
  if (auto* a = anim.get()) {
    a->SetEnabled(true);
    a->SetTrigger("show");
  }
}

void PanelSelectAnim::disableAnim() {
  if (auto* a = anim.get()) a->SetEnabled(false);
}

FB_REGISTER_COMPONENT(PanelSelectAnim) {
  t.Field("anim", &PanelSelectAnim::anim);
  t.Operation("show", &PanelSelectAnim::show);
  t.Operation("disableAnim", &PanelSelectAnim::disableAnim);
}
