#include "game/screens/UINotInternet.h"

#include "engine/core/Events.h"
#include "engine/core/Registry.h"
#include "game/flow/BadLogic.h"
#include "game/screens/GUIManager.h"

using namespace engine;

std::string UINotInternet::ScreenName() const {
  auto* g = GUIManager::Instance;
  if (g && g->notAds.get() == gameObject()) return "no_video";
  return "no_internet";
}

void UINotInternet::Show() {
  gameObject()->SetActive(true);
  BadLogic::PauseGame();
  EventLog::Emit("screen", {{"name", ScreenName()}, {"active", true}});
}

void UINotInternet::Hide() {
  BadLogic::UnPauseGame();
  gameObject()->SetActive(false);
  EventLog::Emit("screen", {{"name", ScreenName()}, {"active", false}});
}

FB_REGISTER_COMPONENT(UINotInternet) {
  t.Operation("Show", &UINotInternet::Show);
  t.Operation("Hide", &UINotInternet::Hide);
}
