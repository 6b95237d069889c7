/*
 * Lets the player pick a star rating and confirm or dismiss it. Start gives each star its index
 * and a callback to RateUs, which lights the row and keeps the rating for Confirm; Confirm and
 * Exit both end in Close.
 */
#include "game/screens/UIRateUS.h"

#include "engine/core/Events.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/services/ExternalUrl.h"
#include "engine/services/Services.h"
#include "game/flow/LevelData.h"
#include "game/presentation/SoundScript.h"
#include "game/screens/btnStar.h"

using namespace engine;

void UIRateUS::Start() {
  // The callbacks hold a Ref and look it up at each tap, so a star that outlives the dialog does
  // nothing.
  Ref<UIRateUS> self = ref<UIRateUS>();
  for (size_t i = 0; i < listBtn.size(); ++i)
    listBtn[i]->Setup(static_cast<int>(i), [self](int index) {
      if (auto* r = self.get()) r->RateUs(index);
    });
}

void UIRateUS::RateUs(int index) {
  // Index 3 lights stars 0 to 3 and makes the rating 4, the lowest that opens the store page.
  for (size_t i = 0; i < listBtn.size(); ++i) listBtn[i]->SetLit(static_cast<int>(i) <= index);
  _starRate = index + 1;
}

void UIRateUS::Confirm() {
  if (_starRate > 3) {
    // The address is a build setting; OpenURL refuses anything but http and https and starts
    // the browser without a shell.
    if (!OpenURL(Services::StorePageUrl())) Log::Warning("Rate us: the store page address was refused");
  }
  // Stored whether or not the store page could be opened.
  LevelData::SetRateUSNow(true);
  Close();
}

void UIRateUS::Exit() {
  if (auto* s = SoundScript::Instance) s->ClickBack();
  Close();
}

void UIRateUS::Show() {
  if (auto* s = SoundScript::Instance) s->PopShow();
  gameObject()->SetActive(true);
  EventLog::Emit("screen", {{"name", "rate"}, {"active", true}});
}

void UIRateUS::Close() {
  gameObject()->SetActive(false);
  EventLog::Emit("screen", {{"name", "rate"}, {"active", false}});
}

FB_REGISTER_COMPONENT(UIRateUS) {
  t.Field("listBtn", &UIRateUS::listBtn);
  t.Require("listBtn");
  t.Operation("RateUs", &UIRateUS::RateUs);
  t.Operation("Confirm", &UIRateUS::Confirm);
  t.Operation("Exit", &UIRateUS::Exit);
  t.Operation("Show", &UIRateUS::Show);
}
