/*
 * Watches the store's state each frame and shows a timed notice the first time saving fails. _left
 * is both the countdown and the open flag, and _shown is static, so all instances share the one
 * showing.
 */
#include "game/screens/UISaveNotice.h"

#include "engine/core/Events.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/store/Store.h"

using namespace engine;

void UISaveNotice::Update() {
  if (_left >= 0) {
    // Unscaled time keeps the countdown running while the game is paused or slowed.
    _left -= Time::unscaledDeltaTime;
    if (_left < 0) Hide();
    return;
  }
  if (!_shown && Store::Main().saveState() == Store::SaveState::CannotSave) Show();
}

void UISaveNotice::Show() {
  _shown = true;
  _left = showSeconds;
  panel->SetActive(true);
  EventLog::Emit("screen", {{"name", "cannot_save"}, {"active", true}});
}

void UISaveNotice::Hide() {
  _left = -1;
  panel->SetActive(false);
  EventLog::Emit("screen", {{"name", "cannot_save"}, {"active", false}});
}

FB_REGISTER_COMPONENT(UISaveNotice) {
  t.Field("panel", &UISaveNotice::panel);
  t.Require("panel");
  t.Field("showSeconds", &UISaveNotice::showSeconds);
}
