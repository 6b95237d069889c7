#pragma once
// One strike pose as the attempt controller knows it: the pose object's direction and force.
#include "engine/core/Registry.h"
#include "game/ragdoll/DirectionAddForce.h"

struct PoseType {
  engine::Ref<DirectionAddForce> directionAddForce;
};

namespace engine {
// "path/to/PoseObject" or {"directionAddForce": "path"}.
template <>
struct FieldCodec<PoseType> {
  static const char* Name() { return "pose"; }
  static bool Read(const Json& j, PoseType& out, LoadContext& ctx, std::string& err) {
    if (j.is_object()) {
      for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "directionAddForce") {
          err = "unknown member \"" + it.key() + "\"";
          return false;
        }
      if (!j.contains("directionAddForce")) return true;
      return FieldCodec<Ref<DirectionAddForce>>::Read(j["directionAddForce"], out.directionAddForce, ctx, err);
    }
    return FieldCodec<Ref<DirectionAddForce>>::Read(j, out.directionAddForce, ctx, err);
  }
};
}  // namespace engine
