/*
 * Runs the free-skin offer from its opening to one of two ends. ShowSkin stores the two callbacks
 * and opens the panel. ClickUnlick asks for the video and on success calls aUnlockNow, while
 * ClickExit, reached by the close control or by a strike seen in Update, calls aExit. A video that
 * fails makes the panel usable again.
 */
#include "game/collections/UINewSkin.h"

#include "engine/core/Events.h"
#include "engine/core/Registry.h"
#include "engine/ui/Widgets.h"
#include "game/ads/RewardedVideo.h"
#include "game/flow/BadLogic.h"
#include "game/flow/TaskUtil.h"

using namespace engine;

bool UINewSkin::exitShown() const { return btnExit->activeSelf(); }

bool UINewSkin::watchUsable() const {
  auto* b = btnClick->GetComponent<Button>();
  return b && b->interactable;
}

void UINewSkin::SetWatchUsable(bool b) {
  if (auto* btn = btnClick->GetComponent<Button>()) btn->SetInteractable(b);
}

void UINewSkin::ShowExitLater() {
  btnExit->SetActive(false);
  TaskUtil::Schedule(this, [this] { btnExit->SetActive(true); }, kExitDelay);
}

void UINewSkin::ShowSkin(bool bPusher, std::function<void()> a, std::function<void()> b) {
  // Drops a close timer left from an earlier opening, which would otherwise show btnExit before
  // the new 2 s have passed.
  StopAllTasks();
  SetWatchUsable(true);
  aUnlockNow = std::move(a);
  aExit = std::move(b);
  gameObject()->SetActive(true);
  title->SetText(bPusher ? "New Pusher" : "New Oufits");
  EventLog::Emit("screen", {{"name", "new_skin"}, {"active", true}});
  ShowExitLater();
}

void UINewSkin::ClickUnlick() {
  SetWatchUsable(false);
  // The pending timer has to go as well, or it would bring the close control back during the
  // video.
  StopAllTasks();
  btnExit->SetActive(false);
  RewardedVideo::ShowFor(*this, [](UINewSkin& d, bool ok) {
    if (ok) {
      if (d.aUnlockNow) d.aUnlockNow();
      d.gameObject()->SetActive(false);
      EventLog::Emit("screen", {{"name", "new_skin"}, {"active", false}});
    } else {
      // Both controls come back at once here, without a new 2 s wait.
      d.SetWatchUsable(true);
      d.btnExit->SetActive(true);
    }
  });
}

void UINewSkin::Update() {
  if (BadLogic::playing) ClickExit();
}

void UINewSkin::ClickExit() {
  gameObject()->SetActive(false);
  EventLog::Emit("screen", {{"name", "new_skin"}, {"active", false}});
  if (aExit) aExit();
}

FB_REGISTER_COMPONENT(UINewSkin) {
  t.Field("btnExit", &UINewSkin::btnExit);
  t.Field("btnClick", &UINewSkin::btnClick);
  t.Field("title", &UINewSkin::title);
  t.Require("btnExit").Require("btnClick").Require("title");
  t.Check([](const UINewSkin& u, std::string& field, std::string& err) {
    field = "btnClick";
    err = "names an object without a Button";
    return !u.btnClick.get() || u.btnClick->GetComponent<Button>();
  });
  t.Operation("ClickUnlick", &UINewSkin::ClickUnlick);
  t.Operation("ClickExit", &UINewSkin::ClickExit);
}
