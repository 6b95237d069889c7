#pragma once
// The advert service driver: starts the mediation service, keeps one interstitial and one
// rewarded video loading (retrying failed loads after 2, 4, 8 ... 64 s of game time), shows them
// and turns the service's events into the gate's callbacks, and switches the banner.
//
// At most one callback per advert kind is held while its advert is on screen; it is called
// exactly once: true when the interstitial closed or the video's reward was received, false
// when the show failed or the video was closed early.
#include <functional>
#include <string>

#include "engine/core/Object.h"

class MaxMediation : public engine::Component {
 public:
  std::function<void(bool)> _cbShowInterstitial;
  std::function<void(bool)> _cbShowVideoReward;
  int _interstitialRetryAttempt = 0;
  int _rewardedRetryAttempt = 0;

  // The service key and the advert units (build settings), given to the service as they are.
  static const char* SdkKey();
  static const char* InterstitialAdUnitId();
  static const char* RewardedAdUnitId();
  static const char* BannerAdUnitId();

  // Seconds before the next load after `retryAttempt` failures in a row: 2^min(6, n).
  static float RetryDelay(int retryAttempt);

  void InitializeInterstitialAds();
  void InitializeRewardedAds();
  void InitializeBannerAds();
  void LoadInterstitial();
  void LoadRewardedAd();

  bool IsInterstitialReady() const;
  bool IsRewardedReady() const;
  // Not ready: cb(false) at once. Otherwise the callback is held and the advert shown.
  void ShowInterstitial(std::function<void(bool)> cb);
  void ShowRewardedAd(std::function<void(bool)> cb);
  void ToggleBannerVisibility(bool b);

  void Start() override;
  void OnDestroy() override;
  unsigned frameCalls() const override { return 0; }

 private:
  // Calls and releases a held callback (the callback may start a new show).
  static void Release(std::function<void(bool)>& held, bool result);
  bool _started = false;
};
