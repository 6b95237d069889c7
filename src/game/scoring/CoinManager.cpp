#include "game/scoring/CoinManager.h"

#include <cstdlib>

#include "engine/core/Events.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "game/flow/LevelData.h"
#include "game/flow/TaskUtil.h"
#include "game/screens/GUIManager.h"

using namespace engine;

int CoinManager::coin() {
  if (_coin != 0) return _coin;
  _coin = TaskUtil::GetInt(StoreKeys::Coin, 0);
  _loaded = true;
  return _coin;
}

bool CoinManager::CheckCoin(int price) {
  // A check before any display read the balance must see the stored balance, not 0.
  if (!_loaded) coin();
  if (_coin >= price) return true;
  Log::Info("K du coin");
  if (auto* g = GUIManager::Instance) g->ShowCoin(Convert(_coin), Convert(price - _coin), price - _coin);
  return false;
}

void CoinManager::PurchaseCoin(int value) {
  // Load first: a purchase made before the balance was read must not overwrite the stored one.
  if (!_loaded) coin();
  long long sum = static_cast<long long>(_coin) + value;
  if (sum < 0) sum = -sum;
  if (sum > 2147483647LL) sum = 2147483647LL;
  _coin = static_cast<int>(sum);
  TaskUtil::SetInt(StoreKeys::Coin, _coin);
  EventLog::Emit("coins", {{"balance", _coin}});
  auto it = Listeners.find(TypePurchase::Coin);
  if (it == Listeners.end()) return;
  // A listener may unregister while being called: walk a copy.
  auto copy = it->second;
  for (auto& l : copy)
    if (l.cb) l.cb(std::any(_coin));
}

int CoinManager::RegisterUpdate(TypePurchase ID, Callback cb) {
  int id = _nextId++;
  Listeners[ID].push_back({id, std::move(cb)});
  return id;
}

void CoinManager::RemoveUpdate(TypePurchase ID, int listenerId) {
  auto it = Listeners.find(ID);
  if (it == Listeners.end()) return;
  auto& v = it->second;
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i].id == listenerId) {
      v.erase(v.begin() + static_cast<long>(i));
      return;
    }
}

std::string CoinManager::Convert(int value) { return std::to_string(value); }

FB_REGISTER_ENUM(TypePurchase, {{"None", 0}, {"Coin", 1}})
FB_REGISTER_COMPONENT(CoinManager) {}
