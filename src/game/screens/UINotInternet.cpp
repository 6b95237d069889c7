/*
 * Opens and closes a notice, pausing the game meanwhile and restoring the earlier pause state.
 * Both steps are logged under a name that depends on which notice this is.
 */
#include "game/screens/UINotInternet.h"

#include "engine/core/Events.h"
#include "engine/core/Registry.h"
#include "game/flow/BadLogic.h"
#include "game/screens/GUIManager.h"

using namespace engine;

std::string UINotInternet::ScreenName() const {
  auto* g = GUIManager::Instance;
  // The same class serves two notices; the one GUIManager holds as notAds logs as no_video.
  if (g && g->notAds.get() == gameObject()) return "no_video";
  return "no_internet";
}

void UINotInternet::Show() {
  // Shown again while open, it keeps the state it found the first time.
  if (!_bOpen) _bPausedBefore = BadLogic::pause;
  _bOpen = true;
  gameObject()->SetActive(true);
  BadLogic::PauseGame();
  EventLog::Emit("screen", {{"name", ScreenName()}, {"active", true}});
}

void UINotInternet::Hide() {
  // Without a Show before it, Hide leaves the pause state alone.
  if (_bOpen && !_bPausedBefore) BadLogic::UnPauseGame();
  _bOpen = false;
  gameObject()->SetActive(false);
  EventLog::Emit("screen", {{"name", ScreenName()}, {"active", false}});
}

FB_REGISTER_COMPONENT(UINotInternet) {
  t.Operation("Show", &UINotInternet::Show);
  t.Operation("Hide", &UINotInternet::Hide);
}
