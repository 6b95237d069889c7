#pragma once
// The "shop" event every shop sends: which shop, which item (its id in the shop's table, -1 for
// none) and what happened (preview, buy, select, locked, close).
#include "engine/core/Events.h"

namespace ShopEvents {
inline void Emit(const char* shop, int item, const char* action) {
  engine::EventLog::Emit("shop", {{"name", shop}, {"item", item}, {"action", action}});
}
}  // namespace ShopEvents
