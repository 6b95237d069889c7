#pragma once
// One weapon or vehicle shop entry: its template name ("Gun/" + pathName or "Vehicles/" +
// pathName, and the stored unlock flag pathName + "Unlocked"), how it is unlocked, its price in
// coins and the highest unlocked level it needs.
#include <string>

#include "engine/core/Registry.h"
#include "game/collections/TypeUnlock.h"

struct WeaponData {
  std::string pathName;
  TypeUnlock typeUnlock = TypeUnlock::Video;
  int valueToUnlock = 0;
  int levelToUnlock = 0;
};

// Content: {"pathName": "Pistol", "typeUnlock": "Coin", "valueToUnlock": 300, "levelToUnlock": 3}.
template <>
struct engine::FieldCodec<WeaponData> {
  static const char* Name() { return "weapon data"; }
  static bool Read(const Json& j, WeaponData& out, LoadContext& ctx, std::string& err);
};
