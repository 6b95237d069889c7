/*
 * Decides, for each advert request, whether to skip it, pass it to MaxMediation or answer it as
 * not shown. ShowInterstitial checks two flags, each raised when an advert starts and lowered
 * later by a delayed task, and falls back to ShowVideoReward when no interstitial is ready. Awake
 * must run first: it claims Instance, fills the two driver references if they are empty and
 * installs the banner hook that the screens call.
 */
#include "game/ads/AllInOne.h"

#include "engine/core/Registry.h"
#include "engine/core/Task.h"
#include "game/ads/FirebaseCantro.h"
#include "game/ads/MaxMediation.h"
#include "game/flow/LevelData.h"
#include "game/screens/GUIManager.h"

using namespace engine;

float AllInOne::DelayForLevel(int level) {
  if (level <= 9) return 55;
  if (level <= 19) return 45;
  return 40;
}

void AllInOne::Awake() {
  if (Instance && Instance != this) {
    Object::Destroy(gameObject());
    return;
  }
  Instance = this;
  Object::DontDestroyOnLoad(gameObject());
  if (!_maxMediation)
    if (auto* m = GetComponentInChildren<MaxMediation>(true)) _maxMediation = m->ref<MaxMediation>();
  if (!_firebaseCantro)
    if (auto* f = GetComponentInChildren<FirebaseCantro>(true)) _firebaseCantro = f->ref<FirebaseCantro>();
  // The play and result screens switch the banner through the screen flow.
  GUIManager::BannerShow = [](bool b) {
    if (AllInOne::Instance) AllInOne::Instance->ShowBanner(b);
  };
}

void AllInOne::OnDestroy() {
  // A duplicate being destroyed must not clear the live gate's Instance or its banner hook.
  if (Instance == this) {
    Instance = nullptr;
    GUIManager::BannerShow = nullptr;
  }
}

void AllInOne::ShowInterstitial(std::function<void(bool)> cb) {
  // Right after a rewarded video: no interstitial, and the block is used up.
  if (bBlockByVideoads) {
    bBlockByVideoads = false;
    StopTask(_clearVideo);
    // A skipped request still answers true, so the caller carries on as after a shown
    // interstitial.
    if (cb) cb(true);
    return;
  }
  int level = LevelData::CurLevel();
  _fDelayShowAdsInter = DelayForLevel(level);
  if (level < 2 || _bBlockAdsInter) {
    if (cb) cb(true);
    return;
  }
  MaxMediation* m = _maxMediation.get();
  if (!m || !m->IsInterstitialReady()) {
    ShowVideoReward(std::move(cb), false);
    return;
  }
  _bBlockAdsInter = true;
  StopTask(_clearInter);
  _clearInter = StartTask(IeClearBlockInter(_fDelayShowAdsInter));
  PostEventCustom("showadsinter");
  m->ShowInterstitial(std::move(cb));
}

void AllInOne::ShowVideoReward(std::function<void(bool)> cb, bool b) {
  MaxMediation* m = _maxMediation.get();
  if (m && m->IsRewardedReady()) {
    bBlockByVideoads = true;
    // Without this, an older timer would end the new block early: with a 55 s delay, videos at 0 s
    // and 30 s would unblock at 55 s instead of 85 s.
    StopTask(_clearVideo);
    _clearVideo = StartTask(IeClearBlockVideo(_fDelayShowAdsInter));
    m->ShowRewardedAd(std::move(cb));
    PostEventCustom("showadsvideo");
    return;
  }
  if (b)
    if (auto* g = GUIManager::Instance) g->ShowNotAds();
  if (cb) cb(false);
}

bool AllInOne::CheckVideoAds() const {
  MaxMediation* m = _maxMediation.get();
  return m && m->IsRewardedReady();
}

void AllInOne::ShowBanner(bool b) {
  if (LevelData::MaxLevelUnlocked() <= 2) return;
  if (auto* m = _maxMediation.get()) m->ToggleBannerVisibility(b);
}

void AllInOne::PostEventCustom(const std::string& text) {
  if (auto* f = _firebaseCantro.get()) f->PostEventCustom(text);
}

Task AllInOne::IeClearBlockInter(float delay) {
  co_await WaitRealSeconds(delay);
  _bBlockAdsInter = false;
}

Task AllInOne::IeClearBlockVideo(float delay) {
  co_await WaitRealSeconds(delay);
  bBlockByVideoads = false;
}

FB_REGISTER_COMPONENT(AllInOne) {
  t.Field("_maxMediation", &AllInOne::_maxMediation);
  t.Field("_firebaseCantro", &AllInOne::_firebaseCantro);
  t.Field("_fDelayShowAdsInter", &AllInOne::_fDelayShowAdsInter);
  t.Operation("PostEventCustom", &AllInOne::PostEventCustom);
}
