#pragma once
// Connects the game scene's dialogs and the loading overlay to the screen flow: the screen flow
// opens them through its hooks (loading overlay, not-enough-coins, the two notices, the internet
// check's request), and its screen fields that are still empty get these objects.
#include "engine/core/Object.h"

class UILoading;
class UINotEnoughCoin;
class UINotInternet;
class UISetting;
class UIRateUS;

class DialogHub : public engine::Component {
 public:
  engine::Ref<UILoading> loading;
  engine::Ref<UINotEnoughCoin> notEnoughCoin;
  engine::Ref<UINotInternet> notAds, notInternet;
  engine::Ref<UISetting> setting;
  engine::Ref<UIRateUS> rateUs;
  // Time-out of the internet check's request, in seconds.
  float internetTimeout = 10;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  unsigned frameCalls() const override { return 0; }

 private:
  static inline DialogHub* _current = nullptr;
};
