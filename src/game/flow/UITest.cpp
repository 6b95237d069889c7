/*
 * Toggles the panel with F2 and passes a button's value on as a strike power.
 */
#include "game/flow/UITest.h"

#include "engine/core/Input.h"
#include "engine/ui/Widgets.h"
#include "game/flow/PlayerControlManager.h"

using namespace engine;

void UITest::Awake() {
  btns = panel->GetComponentsInChildren<Button>(true);
  // The panel starts hidden.
  OnAll(false);
}

void UITest::Update() {
  if (Input::GetKeyDown(Key::F2)) {
    OnAll(!panel->activeSelf());
  }
}

void UITest::Click(float value) {
  if (auto* pcm = PlayerControlManager::Instance) pcm->PowerTest(value);
  // The panel closes even when there was no PlayerControlManager to take the strike.
  OnAll(false);
}

void UITest::OnAll(bool b) {
  panel->SetActive(b);
}

FB_REGISTER_COMPONENT(UITest) {
  t.Field("panel", &UITest::panel);
  t.Require("panel");
  t.Operation("Click", &UITest::Click);
}
