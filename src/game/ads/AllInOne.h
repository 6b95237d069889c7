#pragma once
// The advert gate every part of the game calls: decides whether an interstitial is due (not on
// the first two levels, not within the cool-down after the last one, not right after a rewarded
// video), lets a ready rewarded video stand in for a missing interstitial, shows rewarded videos
// with a success callback, switches the banner (only once level 3 is unlocked) and forwards
// analytics events.
//
// It exists once for the whole run: the first one set up becomes Instance and survives scene
// loads; later ones remove themselves. Every request answers its callback exactly once (false
// when nothing was shown), on the main thread.
#include <functional>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"

class MaxMediation;
class FirebaseCantro;

class AllInOne : public engine::Component {
 public:
  static inline AllInOne* Instance = nullptr;

  engine::Ref<MaxMediation> _maxMediation;
  engine::Ref<FirebaseCantro> _firebaseCantro;
  float _fDelayShowAdsInter = 60;  // interstitial cool-down, set by level at each request
  bool _bBlockAdsInter = false;    // an interstitial was shown less than the cool-down ago
  bool bBlockByVideoads = false;   // a rewarded video was shown recently

  // Interstitial cool-down for a level: 55 s up to level 9, 45 s up to 19, then 40 s.
  static float DelayForLevel(int level);

  void ShowInterstitial(std::function<void(bool)> cb);
  // b: the no-video dialog may appear when no video is ready.
  void ShowVideoReward(std::function<void(bool)> cb, bool b);
  bool CheckVideoAds() const;
  void ShowBanner(bool b);
  void PostEventCustom(const std::string& text);

  void Awake() override;
  void OnDestroy() override;
  unsigned frameCalls() const override { return 0; }

 private:
  engine::Task IeClearBlockInter(float delay);
  engine::Task IeClearBlockVideo(float delay);
  engine::TaskHandle _clearInter, _clearVideo;
};
