/*
 * Turns a row's state into its button's looks and decides whether a tap goes on.
 */
#include "game/collections/ShopList.h"

#include "game/collections/ShopEvents.h"

namespace ShopList {

void Show(ButtonWeapon& b, const Row& r) {
  b.UnlockType(r.type, r.price);
  b.Lock(!r.reached);
  // Returns early, so a thing below its level shows none of the three marks even if owned.
  if (!r.reached) {
    b.CanUnLock(false);
    b.Choose(false);
    b.Current(false);
    return;
  }
  b.Current(r.selected && r.owned);
  b.CanUnLock(!r.owned);
  b.Choose(!r.selected && r.owned);
}

bool Tappable(const char* shop, int id, int index, const std::vector<bool>& reached) {
  if (index < 0 || index >= static_cast<int>(reached.size())) return false;
  if (!reached[static_cast<size_t>(index)]) {
    ShopEvents::Emit(shop, id, "locked");
    return false;
  }
  return true;
}

}  // namespace ShopList
