#pragma once
// The ragdoll parts a strike damages; one entry per pusher pose (and one for the vehicle strike).
#include <vector>

#include "engine/core/Registry.h"

struct IDPartDamage {
  std::vector<int> listIDDamage;
};

namespace engine {
// [ids...] or {"listIDDamage": [ids...]}.
template <>
struct FieldCodec<IDPartDamage> {
  static const char* Name() { return "part id list"; }
  static bool Read(const Json& j, IDPartDamage& out, LoadContext& ctx, std::string& err) {
    if (j.is_object()) {
      for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "listIDDamage") {
          err = "unknown member \"" + it.key() + "\"";
          return false;
        }
      if (!j.contains("listIDDamage")) return true;
      return FieldCodec<std::vector<int>>::Read(j["listIDDamage"], out.listIDDamage, ctx, err);
    }
    return FieldCodec<std::vector<int>>::Read(j, out.listIDDamage, ctx, err);
  }
};
}  // namespace engine
