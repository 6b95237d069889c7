#pragma once
// The list of the weapon, vehicle and pose shops: their item buttons found under one parent and
// numbered, each tap sent to the shop while it lives, and every button's looks from its row's
// state. What counts as owned and what a tap does stay each shop's own rules; the shop says them
// through the row it gives for each button.
#include <optional>
#include <vector>

#include "engine/core/Object.h"
#include "game/collections/ButtonWeapon.h"
#include "game/collections/TypeUnlock.h"

namespace ShopList {

// One button's thing as its shop reads it.
struct Row {
  TypeUnlock type = TypeUnlock::Coin;
  int price = 0;
  bool reached = false;   // the highest unlocked level has come to the thing's level
  bool owned = false;     // as the shop counts it (its stored key, or its own rule)
  bool selected = false;  // the thing the shop has chosen
};

// Finds every ButtonWeapon under `root` in hierarchy order, gives each its place and sends its
// taps to (owner.*click)(id, index) while the owner lives; the owned and reached lists get one
// entry a button.
template <class C>
std::vector<ButtonWeapon*> Bind(C& owner, engine::GameObject& root, void (C::*click)(int, int),
                                std::vector<bool>& owned, std::vector<bool>& reached) {
  std::vector<ButtonWeapon*> btns = root.GetComponentsInChildren<ButtonWeapon>(true);
  owned.assign(btns.size(), false);
  reached.assign(btns.size(), false);
  engine::Ref<C> self = owner.template ref<C>();
  for (size_t i = 0; i < btns.size(); ++i) {
    btns[i]->index = static_cast<int>(i);
    btns[i]->Cb = [self, click](int id, int index) {
      if (C* m = self.get()) (m->*click)(id, index);
    };
  }
  return btns;
}

// A button's looks: the price tag of its kind, then locked below its level; past it the selected
// thing shows as current when owned, any other owned thing can be chosen, and a thing not owned
// shows its price.
void Show(ButtonWeapon& b, const Row& r);

// Every button's looks and the two lists from `rowOf(button)`, a std::optional<Row> (nothing for
// a button whose id the shop's table does not have: it is left as it is). A thing below its level
// never counts as owned.
template <class RowOf>
void Sync(const std::vector<ButtonWeapon*>& btns, std::vector<bool>& owned, std::vector<bool>& reached,
          RowOf rowOf) {
  for (size_t i = 0; i < btns.size(); ++i) {
    std::optional<Row> r = rowOf(*btns[i]);
    if (!r) continue;
    reached[i] = r->reached;
    owned[i] = r->reached && r->owned;
    Show(*btns[i], *r);
  }
}

// Whether a tap on button `index` goes on: not for a place the shop has no button at, nor for a
// thing below its level (that one sends the shop's "locked" event).
bool Tappable(const char* shop, int id, int index, const std::vector<bool>& reached);

}  // namespace ShopList
