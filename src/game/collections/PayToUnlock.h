#pragma once
// Paying for a shop thing the way its rule says. A video thing plays a rewarded video and answers
// `unlock(owner, ok)` when it ends (only while the owner lives). A coin thing asks the wallet:
// with enough coins the price is taken and `unlock(owner, true)` follows at once; without, the
// wallet opens the not-enough-coins dialog and nothing is called.
#include <utility>

#include "game/ads/RewardedVideo.h"
#include "game/collections/TypeUnlock.h"
#include "game/scoring/CoinManager.h"

template <class C, class F>
void PayToUnlock(C& owner, TypeUnlock type, int price, F unlock) {
  if (type == TypeUnlock::Video) {
    RewardedVideo::ShowFor(owner, std::move(unlock));
    return;
  }
  CoinManager* wallet = CoinManager::Instance();
  if (!wallet || !wallet->CheckCoin(price)) return;
  wallet->PurchaseCoin(-price);
  unlock(owner, true);
}

template <class C>
void PayToUnlock(C& owner, TypeUnlock type, int price, void (C::*unlock)(bool)) {
  PayToUnlock(owner, type, price, [unlock](C& c, bool ok) { (c.*unlock)(ok); });
}
