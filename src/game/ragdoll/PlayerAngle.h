#pragma once
// Joint tuning tables shared by the ragdoll and the pusher, per body-part index 0..13: hinge
// limits, draw order and damage limit, the part each one hangs from, and the six spring sets the
// ragdoll switches between by posture (standing/lying, rolling, falling x2, rising x2).
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Registry.h"

// Lower and upper hinge limit, degrees.
struct JAngle {
  float min = 0;
  float max = 0;
};

// A hinge spring: spring constant, damper and target angle (degrees).
struct PartSpring {
  float spring = 0;
  float force = 0;
  float angle = 0;
};

// Sorting layer and order of a part's sprites (flash overlay +1, bone overlay +2) and the part's
// damage limit.
struct PartSetting {
  std::string oderName;
  int oderID = 0;
  float limitForce = 0;
};

class PlayerAngle : public engine::Component {
 public:
  static constexpr int kParts = 14;

  std::vector<JAngle> jAnglesCollison = std::vector<JAngle>(kParts);
  std::vector<PartSetting> partSettings = std::vector<PartSetting>(kParts);
  std::vector<PartSpring> rartSprings;
  std::vector<PartSpring> rartSpringsRoll;
  std::vector<PartSpring> rartSpringsDown;
  std::vector<PartSpring> rartSpringsDownAnim;
  std::vector<PartSpring> rartSpringsUp;
  std::vector<PartSpring> rartSpringsUpAnim;
  std::vector<int> idPartsConnect;

  void Awake() override;
  unsigned frameCalls() const override { return 0; }
};

namespace engine {

// {"min": a, "max": b} or [a, b].
template <>
struct FieldCodec<JAngle> {
  static const char* Name() { return "angle limits"; }
  static bool Read(const Json& j, JAngle& out, LoadContext& ctx, std::string& err);
};
// {"spring": k, "force": d, "angle": a} or [k, d, a].
template <>
struct FieldCodec<PartSpring> {
  static const char* Name() { return "part spring"; }
  static bool Read(const Json& j, PartSpring& out, LoadContext& ctx, std::string& err);
};
// {"oderName": "Player", "oderID": 3, "limitForce": 40} or [name, order, limit].
template <>
struct FieldCodec<PartSetting> {
  static const char* Name() { return "part setting"; }
  static bool Read(const Json& j, PartSetting& out, LoadContext& ctx, std::string& err);
};

}  // namespace engine
