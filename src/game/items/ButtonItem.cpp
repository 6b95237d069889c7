/*
 * Runs one item button through its two modes: on the home screen it sells the item for coins or a
 * video, and during play it spends one from stock, or offers a video when the stock is empty.
 * Click chooses the path from BadLogic::playing. Stock lives in _count and is saved under itemName
 * at each change. Every use ends in Use, which blocks the button and passes the id to _cb. Init
 * must run first to load the stock and the price.
 */
#include "game/items/ButtonItem.h"

#include "engine/core/Events.h"
#include "engine/ui/Widgets.h"
#include "game/ads/RewardedVideo.h"
#include "game/flow/BadLogic.h"
#include "game/flow/LevelData.h"
#include "game/flow/PlayerControlManager.h"
#include "game/flow/RunRecorder.h"
#include "game/flow/TaskUtil.h"
#include "game/scoring/CoinManager.h"

using namespace engine;

namespace {
void Show(Ref<GameObject>& r, bool b) {
  if (auto* g = r.get()) g->SetActive(b);
}
}  // namespace

const char* ButtonItem::NameOf(int id) {
  switch (id) {
    case 0:
      return "hole";
    case 1:
      return "fan";
    case 2:
      return "ultimate";
    default:
      return "item";
  }
}

void ButtonItem::Emit(const char* action) const { EventLog::Emit("item", {{"name", NameOf(id)}, {"action", action}}); }

void ButtonItem::SetCountText() {
  if (auto* t = textCount.get()) t->SetText(std::to_string(_count));
}

void ButtonItem::Init(int price) {
  // The offer counter is stored by id, while the stock is stored by itemName.
  _countSmart = TaskUtil::GetInt(StoreKeys::CountSmart(id), 0);
  _price = price;
  _count = TaskUtil::GetInt(itemName, StoreKeys::kItemCountDefault);
  SetCountText();
  if (auto* t = textCoin.get()) t->SetText("-" + std::to_string(price));
}

bool ButtonItem::blocked() const {
  auto* b = tBlock.get();
  return b && b->activeSelf();
}

// ------------------------------------------------------------------------------------- looks

void ButtonItem::PlayMode(bool b) {
  transform().SetLocalScale({1, 1, 1});
  Show(tBlock, false);
  if (b) {
    Show(tBuy, false);
    bool none = _count <= 0;
    Show(tCount, !none);
    Show(tUse, !none);
    Show(tVideo, none);
  } else {
    Show(tCount, true);
    Show(tUse, false);
    Show(tBuy, true);
    // Each switch to the home look counts as a visit, so an extra PlayMode(false) call shifts the
    // turn on which the balance is checked.
    SmartThink();
    Show(tVideo, false);
  }
}

void ButtonItem::BlockUse(bool b) {
  if (!b) {
    PlayMode(true);
    return;
  }
  transform().SetLocalScale({0.5f, 0.5f, 1});
  Show(tBlock, true);
  Show(tBuy, false);
  Show(tCount, false);
  Show(tUse, false);
  Show(tVideo, false);
}

// Every second visit of the home screen asks whether the user can afford the item; only then may
// the offer turn into a video.
void ButtonItem::SmartThink() {
  _countSmart += 1;
  bool coins = true;
  // From 0, the first visit makes the counter 1 and offers coins unchecked; the second makes it 2,
  // resets it and compares the balance. With a price of 100 and 60 coins, that visit offers the
  // video. A missing wallet counts as able to pay.
  if (_countSmart >= 2) {
    _countSmart = 0;
    CoinManager* wallet = CoinManager::Instance();
    coins = !wallet || wallet->coin() >= _price;
  }
  _bCoinBuy = coins;
  Show(tBuyCoin, coins);
  Show(tBuyVideo, !coins);
  TaskUtil::SetInt(StoreKeys::CountSmart(id), _countSmart);
}

// ------------------------------------------------------------------------------------- buying

void ButtonItem::Click() {
  // A replay uses its items as the original did; the watcher's taps change nothing.
  if (blocked() || RunReplay::active()) return;
  if (BadLogic::playing) {
    ClickUse();
    return;
  }
  if (auto* b = tBuy.get(); b && b->activeSelf()) ClickBuy();
}

void ButtonItem::ClickBuy() {
  if (_bCoinBuy) {
    CoinManager* wallet = CoinManager::Instance();
    // Checked again here because the coin offer may be showing without any look at the balance.
    if (!wallet || !wallet->CheckCoin(_price)) return;
    wallet->PurchaseCoin(-_price);
    AddCount();
    Emit("buy");
    return;
  }
  BadLogic::PauseGame();
  RewardedVideo::ShowFor(*this, &ButtonItem::AfterBuyVideo, [](bool) { BadLogic::UnPauseGame(); });
}

void ButtonItem::AfterBuyVideo(bool ok) {
  if (ok) {
    // The video pays for one item, then the button goes back to the coin offer until SmartThink
    // decides again.
    _bCoinBuy = true;
    AddCount();
    Show(tBuyVideo, false);
    Show(tBuyCoin, true);
    Emit("video");
    Emit("buy");
  }
  BadLogic::UnPauseGame();
}

void ButtonItem::AddCount() {
  _count += 1;
  TaskUtil::SetInt(itemName, _count);
  SetCountText();
}

// ------------------------------------------------------------------------------------- using

void ButtonItem::ClickUse() {
  if (!BadLogic::playing || blocked()) return;
  if (_count <= 0) {
    BuyVideo();
    return;
  }
  _count -= 1;
  // The lower count is saved before the item takes effect.
  TaskUtil::SetInt(itemName, _count);
  SetCountText();
  Use();
}

void ButtonItem::UseReplayed() {
  // A replayed use goes ahead even with no stock, since a use earned by a video takes nothing from
  // it; the count just never drops below 0.
  if (_count > 0) {
    _count -= 1;
    TaskUtil::SetInt(itemName, _count);
    SetCountText();
  }
  Use();
}

void ButtonItem::BuyVideo() {
  if (!BadLogic::playing) return;
  Emit("empty");
  // With tBlock up, blocked() turns away further taps while the video is pending; WaitAds takes it
  // down again.
  Show(tBlock, true);
  BadLogic::PauseGame();
  RewardedVideo::ShowFor(*this, &ButtonItem::WaitAds, [](bool) {
    if (BadLogic::pause) BadLogic::UnPauseGame();
  });
}

void ButtonItem::WaitAds(bool ok) {
  Show(tBlock, false);
  // Unpauses only if the game is still paused, as the other callback may have done it already.
  if (BadLogic::pause) BadLogic::UnPauseGame();
  if (ok) {
    Emit("video");
    // The video buys this one use directly, so _count is left alone, unlike AfterBuyVideo, which
    // adds to the stock.
    Use();
  }
}

void ButtonItem::Use() {
  transform().SetLocalScale({0.5f, 0.5f, 1});
  // Keeps the button blocked until PlayMode hides tBlock, so one tap cannot spend two items.
  Show(tBlock, true);
  Show(tBuy, false);
  Show(tCount, false);
  Show(tUse, false);
  Show(tVideo, false);
  Emit("use");
  if (auto* pcm = PlayerControlManager::Instance) pcm->Outcheck();
  if (_cb) _cb(id);
}

FB_REGISTER_COMPONENT(ButtonItem) {
  t.Field("itemName", &ButtonItem::itemName);
  t.Require("itemName");
  t.Field("tBuy", &ButtonItem::tBuy);
  t.Field("tVideo", &ButtonItem::tVideo);
  t.Field("tCount", &ButtonItem::tCount);
  t.Field("tUse", &ButtonItem::tUse);
  t.Field("tBlock", &ButtonItem::tBlock);
  t.Field("tBuyCoin", &ButtonItem::tBuyCoin);
  t.Field("tBuyVideo", &ButtonItem::tBuyVideo);
  t.Field("textCount", &ButtonItem::textCount);
  t.Field("textCoin", &ButtonItem::textCoin);
  t.Require("tBlock");
  t.Operation("Click", &ButtonItem::Click);
  t.Operation("ClickBuy", &ButtonItem::ClickBuy);
  t.Operation("ClickUse", &ButtonItem::ClickUse);
}
