#include "game/screens/PanelCountDown.h"

#include "engine/core/Registry.h"
#include "game/flow/PlayerControlManager.h"

using namespace engine;

void PanelCountDown::OnEnable() {
  auto* b = btnCancel.get();
  if (!b) return;
  auto* pcm = PlayerControlManager::Instance;
  b->SetActive(pcm && pcm->countCancel < 3);
}

FB_REGISTER_COMPONENT(PanelCountDown) { t.Field("btnCancel", &PanelCountDown::btnCancel); }
