/*
 * Installs the static hooks of GUIManager that open dialogs, and lends it the dialog objects.
 * Awake sets the hooks, Start fills the screen fields that are still empty, and OnDestroy clears
 * the hooks again. The hub that woke last owns the hooks, and _current remembers which one that
 * is.
 */
#include "game/screens/DialogHub.h"

#include "engine/core/Registry.h"
#include "engine/services/Services.h"
#include "engine/services/WebRequest.h"
#include "game/screens/GUIManager.h"
#include "game/screens/UILoading.h"
#include "game/screens/UINotEnoughCoin.h"
#include "game/screens/UINotInternet.h"
#include "game/screens/UIRateUS.h"
#include "game/screens/UISetting.h"

using namespace engine;

void DialogHub::Awake() {
  _current = this;
  // The hooks are static and may be called after this hub is gone, so they hold a Ref and test it
  // on each call instead of capturing this.
  Ref<DialogHub> self = ref<DialogHub>();
  GUIManager::LoadingShow = [self] {
    if (auto* h = self.get()) h->loading->Show();
  };
  GUIManager::NotEnoughCoinShow = [self](const std::string& cur, const std::string& need, int e) {
    if (auto* h = self.get()) h->notEnoughCoin->Show(cur, need, e);
  };
  GUIManager::NotAdsShow = [self] {
    if (auto* h = self.get()) h->notAds->Show();
  };
  GUIManager::NotInternetShow = [self] {
    if (auto* h = self.get()) h->notInternet->Show();
  };
  // The request runs off the main thread; its answer arrives on the main thread.
  GUIManager::InternetRequest = [self](std::function<void(bool)> done) {
    auto* h = self.get();
    // Without a hub the request still goes out, with 10 s, so that the caller gets its answer.
    float timeout = h ? h->internetTimeout : 10.f;
    // The answer is inverted: done receives true when the request failed, that is, when there is
    // no connection.
    WebRequest::Get(Services::InternetCheckUrl(), timeout,
                    [done = std::move(done)](bool ok, int, const std::string&) { done(!ok); });
  };
}

void DialogHub::Start() {
  // Screens the scene did not give the screen flow.
  auto* g = GUIManager::Instance;
  if (!g) return;
  // A screen that the scene has already assigned is kept.
  auto fill = [](Ref<GameObject>& field, Component* c) {
    if (!field) field = c->gameObject()->ref();
  };
  fill(g->uILoading, loading.get());
  fill(g->uiNotEnoughCoin, notEnoughCoin.get());
  fill(g->notAds, notAds.get());
  fill(g->_uiNotInternet, notInternet.get());
  fill(g->uISetting, setting.get());
  fill(g->uiRate, rateUs.get());
}

void DialogHub::OnDestroy() {
  // When a second hub has taken over the hooks, the end of the first must not clear them.
  if (_current != this) return;
  _current = nullptr;
  GUIManager::LoadingShow = nullptr;
  GUIManager::NotEnoughCoinShow = nullptr;
  GUIManager::NotAdsShow = nullptr;
  GUIManager::NotInternetShow = nullptr;
  GUIManager::InternetRequest = nullptr;
}

FB_REGISTER_COMPONENT(DialogHub) {
  t.Field("loading", &DialogHub::loading);
  t.Field("notEnoughCoin", &DialogHub::notEnoughCoin);
  t.Field("notAds", &DialogHub::notAds);
  t.Field("notInternet", &DialogHub::notInternet);
  t.Field("setting", &DialogHub::setting);
  t.Field("rateUs", &DialogHub::rateUs);
  t.Field("internetTimeout", &DialogHub::internetTimeout);
  // All six are required because the hooks and Start use them without a null test.
  t.Require("loading").Require("notEnoughCoin").Require("notAds").Require("notInternet").Require("setting").Require("rateUs");
}
