/*
 * Reads one shop entry strictly: an unknown field stops the load, and an error from a field's own
 * codec gets the field's name in front. Fields left out keep the value already in out.
 */
#include "game/weapons/WeaponData.h"

using namespace engine;

bool FieldCodec<WeaponData>::Read(const Json& j, WeaponData& out, LoadContext& ctx, std::string& err) {
  if (!j.is_object()) {
    err = "expected an object with pathName, typeUnlock, valueToUnlock and levelToUnlock";
    return false;
  }
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    bool ok = true;
    if (k == "pathName")
      ok = FieldCodec<std::string>::Read(*it, out.pathName, ctx, err);
    else if (k == "typeUnlock")
      ok = FieldCodec<TypeUnlock>::Read(*it, out.typeUnlock, ctx, err);
    else if (k == "valueToUnlock")
      ok = FieldCodec<int>::Read(*it, out.valueToUnlock, ctx, err);
    else if (k == "levelToUnlock")
      ok = FieldCodec<int>::Read(*it, out.levelToUnlock, ctx, err);
    else {
      err = "unknown field '" + k + "' (expected pathName, typeUnlock, valueToUnlock, levelToUnlock)";
      return false;
    }
    if (!ok) {
      err = k + ": " + err;
      return false;
    }
  }
  // Checked after the loop, so that a missing pathName is refused as well as an empty one.
  if (out.pathName.empty()) {
    err = "pathName is empty";
    return false;
  }
  return true;
}
