/*
 * Connects the advert service's events to the callbacks that callers hand in with a show request.
 * Start initialises the service, whose completion callback registers the event handlers and
 * requests the first loads; from then on a hidden or failed interstitial or video leads to the
 * next load. A show stores its callback in the driver, and a later event takes it out through
 * Release and answers it. Handlers that need the driver hold a Ref and look it up on each event,
 * because the service can outlive it.
 */
#include "game/ads/MaxMediation.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/services/AdService.h"
#include "engine/services/BuildSettings.h"
#include "game/ads/AllInOne.h"
#include "game/flow/TaskUtil.h"

using namespace engine;

namespace {
AdService& Ads() { return AdService::Get(); }
std::string CodeName(const AdError& e) { return AdErrorCodeName(e.code); }
}  // namespace

const char* MaxMediation::SdkKey() { return AdBuildSettings::SdkKey(); }
const char* MaxMediation::InterstitialAdUnitId() { return AdBuildSettings::AdUnit(AdKind::Interstitial); }
const char* MaxMediation::RewardedAdUnitId() { return AdBuildSettings::AdUnit(AdKind::Rewarded); }
const char* MaxMediation::BannerAdUnitId() { return AdBuildSettings::AdUnit(AdKind::Banner); }

// Failure 1 waits 2 s, failure 3 waits 8 s, and failure 6 onwards 64 s; the clamp also keeps the
// shift count from going negative or past the width of int.
float MaxMediation::RetryDelay(int retryAttempt) { return static_cast<float>(1 << std::clamp(retryAttempt, 0, 6)); }

void MaxMediation::Release(std::function<void(bool)>& held, bool result) {
  // The slot is emptied before the call, so a callback that starts a new show can store its own
  // callback there without it being wiped afterwards. The explicit null is needed because a
  // moved-from std::function has an unspecified value.
  auto cb = std::move(held);
  held = nullptr;
  if (cb) cb(result);
}

void MaxMediation::Start() {
  if (_started) return;
  // A driver under a second gate (which removes itself) must not take over the service.
  if (auto* gate = GetComponentInParent<AllInOne>(); gate && gate != AllInOne::Instance) return;
  // Set only past the gate check, since OnDestroy uses it to tell whether this driver took over
  // the service. A driver under a gate also needs that gate's Awake to have set Instance first, or
  // it stays idle.
  _started = true;
  Ref<MaxMediation> self = ref<MaxMediation>();
  AdService& ads = Ads();
  ads.SetSdkKey(SdkKey());
  ads.Initialize([self](const SdkConfiguration&) {
    Log::Info("Advert service initialised");
    MaxMediation* m = self.get();
    if (!m) return;
    m->InitializeInterstitialAds();
    m->InitializeRewardedAds();
    m->InitializeBannerAds();
  });
}

void MaxMediation::OnDestroy() {
  // A driver that stood down in Start must not wipe the handlers of the one in use.
  if (!_started) return;
  // The service outlives this driver: its events must not reach a destroyed object.
  AdService& ads = Ads();
  for (AdKind k : {AdKind::Interstitial, AdKind::Rewarded, AdKind::Banner}) ads.SetEvents(k, AdEvents{});
}

// ---------------------------------------------------------------- interstitials

void MaxMediation::InitializeInterstitialAds() {
  Ref<MaxMediation> self = ref<MaxMediation>();
  AdEvents ev;
  ev.onLoaded = [self](const std::string&, const AdInfo&) {
    Log::Info("Interstitial loaded");
    if (auto* m = self.get()) m->_interstitialRetryAttempt = 0;
  };
  ev.onLoadFailed = [self](const std::string&, const AdError& e) {
    auto* m = self.get();
    if (!m) return;
    // Counted before the delay is worked out, so the first failure gives RetryDelay(1), which is 2
    // s; a successful load sets the count back to 0.
    m->_interstitialRetryAttempt += 1;
    Log::Info("Interstitial failed to load with error code: " + CodeName(e));
    TaskUtil::ScheduleWithTimeScale(
        m,
        [self] {
          // The driver may be gone by the time the delay ends, so it is looked up again.
          if (auto* mm = self.get()) mm->LoadInterstitial();
        },
        RetryDelay(m->_interstitialRetryAttempt));
  };
  ev.onDisplayFailed = [self](const std::string&, const AdError& e, const AdInfo&) {
    auto* m = self.get();
    if (!m) return;
    Release(m->_cbShowInterstitial, false);
    Log::Info("Interstitial failed to display with error code: " + CodeName(e));
    // The callback just run may have destroyed the driver, so `m` is fetched afresh before it is
    // used.
    if ((m = self.get())) m->LoadInterstitial();
  };
  ev.onHidden = [self](const std::string&, const AdInfo&) {
    auto* m = self.get();
    if (!m) return;
    Release(m->_cbShowInterstitial, true);
    Log::Info("Interstitial dismissed");
    if ((m = self.get())) m->LoadInterstitial();
  };
  ev.onRevenuePaid = [](const std::string&, const AdInfo&) {
    Log::Info("Interstitial revenue paid");
    (void)Ads().GetSdkConfiguration();
  };
  // Handlers go in before the first load so that its result cannot be missed.
  Ads().SetEvents(AdKind::Interstitial, std::move(ev));
  LoadInterstitial();
}

void MaxMediation::LoadInterstitial() { Ads().Load(AdKind::Interstitial, InterstitialAdUnitId()); }

bool MaxMediation::IsInterstitialReady() const { return Ads().IsReady(AdKind::Interstitial, InterstitialAdUnitId()); }

void MaxMediation::ShowInterstitial(std::function<void(bool)> cb) {
  if (!IsInterstitialReady()) {
    if (cb) cb(false);
    return;
  }
  // One held callback per kind: one still waiting is answered now, so no caller waits forever.
  Release(_cbShowInterstitial, false);
  _cbShowInterstitial = std::move(cb);
  // The callback is stored before Show, so an event raised during that call already finds it.
  Ads().Show(AdKind::Interstitial, InterstitialAdUnitId());
}

// ---------------------------------------------------------------- rewarded videos

void MaxMediation::InitializeRewardedAds() {
  Ref<MaxMediation> self = ref<MaxMediation>();
  AdEvents ev;
  ev.onLoaded = [self](const std::string&, const AdInfo&) {
    Log::Info("Rewarded ad loaded");
    if (auto* m = self.get()) m->_rewardedRetryAttempt = 0;
  };
  ev.onLoadFailed = [self](const std::string&, const AdError& e) {
    auto* m = self.get();
    if (!m) return;
    m->_rewardedRetryAttempt += 1;
    Log::Info("Rewarded ad failed to load with error code: " + CodeName(e));
    TaskUtil::ScheduleWithTimeScale(
        m,
        [self] {
          if (auto* mm = self.get()) mm->LoadRewardedAd();
        },
        RetryDelay(m->_rewardedRetryAttempt));
  };
  ev.onDisplayFailed = [self](const std::string&, const AdError& e, const AdInfo&) {
    auto* m = self.get();
    if (!m) return;
    Release(m->_cbShowVideoReward, false);
    Log::Info("Rewarded ad failed to display with error code: " + CodeName(e));
    if ((m = self.get())) m->LoadRewardedAd();
  };
  ev.onDisplayed = [](const std::string&, const AdInfo&) { Log::Info("Rewarded ad displayed"); };
  ev.onClicked = [](const std::string&, const AdInfo&) { Log::Info("Rewarded ad clicked"); };
  ev.onRewardReceived = [self](const std::string&, const AdReward&, const AdInfo&) {
    // Answers true and empties the slot, so the later hidden event finds nothing to release. This
    // relies on the reward arriving before the hidden event; in the reverse order the caller has
    // already been told false.
    if (auto* m = self.get()) Release(m->_cbShowVideoReward, true);
    Log::Info("Rewarded ad received reward");
  };
  ev.onHidden = [self](const std::string&, const AdInfo&) {
    auto* m = self.get();
    if (!m) return;
    // Still held: closed before the reward.
    Release(m->_cbShowVideoReward, false);
    Log::Info("Rewarded ad dismissed");
    if ((m = self.get())) m->LoadRewardedAd();
  };
  ev.onRevenuePaid = [](const std::string&, const AdInfo&) {
    Log::Info("Rewarded ad revenue paid");
    (void)Ads().GetSdkConfiguration();
  };
  Ads().SetEvents(AdKind::Rewarded, std::move(ev));
  LoadRewardedAd();
}

void MaxMediation::LoadRewardedAd() { Ads().Load(AdKind::Rewarded, RewardedAdUnitId()); }

bool MaxMediation::IsRewardedReady() const { return Ads().IsReady(AdKind::Rewarded, RewardedAdUnitId()); }

void MaxMediation::ShowRewardedAd(std::function<void(bool)> cb) {
  if (!IsRewardedReady()) {
    if (cb) cb(false);
    return;
  }
  Release(_cbShowVideoReward, false);
  _cbShowVideoReward = std::move(cb);
  Ads().Show(AdKind::Rewarded, RewardedAdUnitId());
}

// ---------------------------------------------------------------- banner

void MaxMediation::InitializeBannerAds() {
  // These handlers only log, so they capture no driver; unlike the other two kinds, a failed
  // banner load schedules no retry here.
  AdEvents ev;
  ev.onLoaded = [](const std::string&, const AdInfo&) { Log::Info("Banner ad loaded"); };
  ev.onLoadFailed = [](const std::string&, const AdError& e) {
    Log::Info("Banner ad failed to load with error code: " + CodeName(e));
  };
  ev.onClicked = [](const std::string&, const AdInfo&) { Log::Info("Banner ad clicked"); };
  ev.onRevenuePaid = [](const std::string&, const AdInfo&) { Log::Info("Banner ad revenue paid"); };
  Ads().SetEvents(AdKind::Banner, std::move(ev));
  Ads().CreateBanner(BannerAdUnitId(), BannerPosition::TopCenter);
  // Alpha 0 makes the background fully transparent.
  Ads().SetBannerBackgroundColor(BannerAdUnitId(), Color{0, 0, 0, 0});
}

void MaxMediation::ToggleBannerVisibility(bool b) {
  Log::Info("Show Banner");
  if (b)
    Ads().ShowBanner(BannerAdUnitId());
  else
    Ads().HideBanner(BannerAdUnitId());
}

FB_REGISTER_COMPONENT(MaxMediation) {
  t.Field("_interstitialRetryAttempt", &MaxMediation::_interstitialRetryAttempt);
  t.Field("_rewardedRetryAttempt", &MaxMediation::_rewardedRetryAttempt);
  t.Operation("LoadInterstitial", &MaxMediation::LoadInterstitial);
  t.Operation("LoadRewardedAd", &MaxMediation::LoadRewardedAd);
}
