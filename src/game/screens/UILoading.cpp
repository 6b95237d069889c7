/*
 * Covers the scene with an opaque overlay while an advert may run, then fades it out and closes
 * the result screen. Show raises BadLogic::bLoading and reaches ShowAdsDone directly or through
 * the advert's callback; IeClose then waits, fades, and ends in FadeDone, which lowers the flag.
 */
#include "game/screens/UILoading.h"

#include "engine/core/Events.h"
#include "engine/core/Registry.h"
#include "engine/ui/Widgets.h"
#include "game/ads/AllInOne.h"
#include "game/flow/BadLogic.h"
#include "game/presentation/Fader.h"
#include "game/presentation/SoundScript.h"
#include "game/screens/GUIManager.h"

using namespace engine;

void UILoading::SetAlpha(uint8_t a) {
  _color32.a = a / 255.f;
  _image->color = _color32;
}

void UILoading::Show() {
  // A close or fade left from an earlier Show would hide the overlay again.
  StopAllTasks();
  _fader->StopAllTasks();
  SetAlpha(255);
  gameObject()->SetActive(true);
  EventLog::Emit("screen", {{"name", "loading"}, {"active", true}});

  if (BadLogic::bLose) {
    BadLogic::bLose = false;
    countLose += 1;
    // The first loss makes countLose 1 and skips the advert; the second makes it 2, resets it and
    // asks for one.
    if (countLose < 2) {
      // Every other failed attempt goes without an advert.
      BadLogic::bLoading = true;
      ShowAdsDone(true);
      return;
    }
    countLose = 0;
  }
  BadLogic::bLoading = true;
  // The callback holds a Ref and checks it, because it may run after the component is gone.
  Ref<UILoading> self = ref<UILoading>();
  auto done = [self](bool result) {
    if (auto* l = self.get()) l->ShowAdsDone(result);
  };
  if (auto* gate = AllInOne::Instance)
    gate->ShowInterstitial(done);
  else
    done(false);
}

void UILoading::ShowAdsDone(bool) {
  if (!gameObject()->activeInHierarchy()) {
    FadeDone();
    return;
  }
  StartTask(IeClose());
}

Task UILoading::IeClose() {
  co_await WaitRealSeconds(0.75f);
  if (auto* s = SoundScript::Instance) s->PlayMusic(true);
  SetAlpha(255);
  Ref<UILoading> self = ref<UILoading>();
  _fader->Fade(
      [self](uint8_t a) {
        if (auto* l = self.get()) l->SetAlpha(a);
      },
      255, 0, 0.5f,
      [self] {
        if (auto* l = self.get()) l->FadeDone();
      });
}

void UILoading::FadeDone() {
  BadLogic::bLoading = false;
  gameObject()->SetActive(false);
  EventLog::Emit("screen", {{"name", "loading"}, {"active", false}});
  if (auto* g = GUIManager::Instance) g->ShowWin(false);
}

FB_REGISTER_COMPONENT(UILoading) {
  t.Field("_fader", &UILoading::_fader);
  t.Field("_image", &UILoading::_image);
  t.Require("_fader").Require("_image");
  t.Field("_color32", &UILoading::_color32);
  t.Field("countLose", &UILoading::countLose);
  t.Operation("Show", &UILoading::Show);
}
