/*
 * Shows how many coins the player has and needs, and on some openings offers a video that pays the
 * shortfall. Show decides the offer and keeps the sum in _coinVideo; ClickVideo pays that sum once
 * the video reports success and closes the panel.
 */
#include "game/screens/UINotEnoughCoin.h"

#include "engine/core/Events.h"
#include "engine/core/Registry.h"
#include "engine/ui/Widgets.h"
#include "game/ads/RewardedVideo.h"
#include "game/flow/LevelData.h"
#include "game/flow/TaskUtil.h"
#include "game/scoring/CoinManager.h"

using namespace engine;

bool UINotEnoughCoin::videoOffered() const {
  return btnVideo->activeSelf();
}

void UINotEnoughCoin::Show(const std::string& cur, const std::string& need, int e) {
  ui->SetActive(true);
  textCoinCur->text = cur;
  textCoinNeed->text = need;
  _countVideo = TaskUtil::GetInt(StoreKeys::CountVideoNotEnoughCoin, StoreKeys::kCountVideoNotEnoughCoinDefault) + 1;
  bool offer = false;
  // The count is stored at each opening, so it carries over between runs. After an opening that
  // reaches 3 it goes back to 0, also when the shortfall is above 800; the next ones count 1, 2
  // and 3.
  if (_countVideo >= MAXVideo) {
    _countVideo = 0;
    if (e <= 800) {
      offer = true;
      _coinVideo = e;
      textVideo->text = "+" + std::to_string(e);
    }
  }
  btnVideo->SetActive(offer);
  TaskUtil::SetInt(StoreKeys::CountVideoNotEnoughCoin, _countVideo);
  EventLog::Emit("screen", {{"name", "not_enough_coins"}, {"active", true}});
}

void UINotEnoughCoin::ClickVideo() {
  // Blocks a second tap until the video's callback clears the flag; after a failed video the
  // dialog stays open for another try.
  if (_bClicked) return;
  _bClicked = true;
  RewardedVideo::ShowFor(*this, [](UINotEnoughCoin& d, bool ok) {
    if (ok) {
      if (auto* w = CoinManager::Instance()) w->PurchaseCoin(d._coinVideo);
      d.ClickExit();
    }
    d._bClicked = false;
  });
}

void UINotEnoughCoin::ClickExit() {
  ui->SetActive(false);
  EventLog::Emit("screen", {{"name", "not_enough_coins"}, {"active", false}});
}

FB_REGISTER_COMPONENT(UINotEnoughCoin) {
  t.Field("ui", &UINotEnoughCoin::ui);
  t.Field("textCoinCur", &UINotEnoughCoin::textCoinCur);
  t.Field("textCoinNeed", &UINotEnoughCoin::textCoinNeed);
  t.Field("textVideo", &UINotEnoughCoin::textVideo);
  t.Field("btnVideo", &UINotEnoughCoin::btnVideo);
  t.Require("ui").Require("textCoinCur").Require("textCoinNeed").Require("textVideo").Require("btnVideo");
  t.Operation("ClickVideo", &UINotEnoughCoin::ClickVideo);
  t.Operation("ClickExit", &UINotEnoughCoin::ClickExit);
}
