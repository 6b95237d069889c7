/*
 * Offers the cancel control while countCancel is below three, and on a click hands over to
 * PlayerControlManager and then switches off the countdown text.
 */
#include "game/screens/PanelCountDown.h"

#include "engine/core/Registry.h"
#include "game/flow/BadLogic.h"
#include "game/flow/PlayerControlManager.h"
#include "game/screens/GUIManager.h"

using namespace engine;

void PanelCountDown::OnEnable() {
  auto* b = btnCancel.get();
  if (!b) return;
  auto* pcm = PlayerControlManager::Instance;
  b->SetActive(pcm && pcm->countCancel < 3);
}

void PanelCountDown::ClickCancel() {
  auto* pcm = PlayerControlManager::Instance;
  // The limit is tested again because OnEnable sets the button's visibility just once per showing.
  if (!pcm || !BadLogic::playing || pcm->countCancel >= 3) return;
  pcm->Outcheck();
  if (auto* g = GUIManager::Instance) g->disable_txtCountdown();
}

FB_REGISTER_COMPONENT(PanelCountDown) {
  t.Field("btnCancel", &PanelCountDown::btnCancel);
  t.Operation("ClickCancel", &PanelCountDown::ClickCancel);
}
