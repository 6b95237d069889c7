#pragma once
// The coin wallet: checks and pays prices, stores the balance under "COIN" and tells the coin
// displays about every change.
#include <any>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/flow/Singleton.h"

// The wallet's currency ids; only Coin is ever announced.
enum class TypePurchase : int { None = 0, Coin = 1 };

class CoinManager : public Singleton<CoinManager> {
 public:
  using Callback = std::function<void(std::any)>;
  struct Listener {
    int id;
    Callback cb;
  };
  std::map<TypePurchase, std::vector<Listener>> Listeners;

  // The balance: the cache, loaded from the store while it is 0.
  int coin();
  // True when the balance covers the price; otherwise opens the not-enough-coins dialog.
  bool CheckCoin(int price);
  // Adds value (negative to spend); a negative sum turns positive; stores and announces.
  void PurchaseCoin(int value);
  // Returns an id for RemoveUpdate (std::function has no equality).
  int RegisterUpdate(TypePurchase ID, Callback cb);
  void RemoveUpdate(TypePurchase ID, int listenerId);
  static std::string Convert(int value);

  unsigned frameCalls() const override { return 0; }

 private:
  int _coin = 0;
  bool _loaded = false;
  int _nextId = 1;
};
