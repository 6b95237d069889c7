#pragma once
// The collections' designer records: which class of skin a shop sells, the unlock rule of a skin,
// a pusher pose's shop entry and a reward offer. Plain records, filled from the scene.
#include <string>

#include "engine/core/Registry.h"
#include "game/collections/TypeUnlock.h"
#include "game/pusher/PoseStart.h"

// Ragdoll outfits (Player) or pusher skins (Sim). The names are part of stored keys.
enum class ClassSkin : int { Player = 0, Sim = 1 };
const char* ClassSkinName(ClassSkin c);

// One skin's unlock rule, indexed by skin id.
struct ValueUnlock {
  TypeUnlock typeUnlock = TypeUnlock::Video;
  int valueToUnlock = 1;   // coin price; for a video skin, the number shown on the video button
  int levelNeedUnlock = 0; // the highest unlocked level (0-based) it needs to be buyable
  std::string nameDisplay;
};

// One pusher pose in the pose shop.
struct PoseData {
  PoseStart poseStart = PoseStart::KickA;
  TypeUnlock typeUnlock = TypeUnlock::Video;
  int valueToUnlock = 1;
  int levelNeedUnlock = 0;
};

// A free skin offered (for a video) when the current level is levelReward + 3.
struct RewardSkin {
  int levelReward = 0;
  bool bPusher = true;  // true: a pusher skin, false: a ragdoll outfit
  int curIDReal = 0;
};

namespace engine {
// {"typeUnlock": "Coin", "valueToUnlock": 300, "levelNeedUnlock": 4, "nameDisplay": "Knight"}
template <>
struct FieldCodec<ValueUnlock> {
  static const char* Name() { return "skin unlock rule"; }
  static bool Read(const Json& j, ValueUnlock& out, LoadContext& ctx, std::string& err);
};
// {"poseStart": "KickB", "typeUnlock": "Coin", "valueToUnlock": 200, "levelNeedUnlock": 3}
template <>
struct FieldCodec<PoseData> {
  static const char* Name() { return "pose record"; }
  static bool Read(const Json& j, PoseData& out, LoadContext& ctx, std::string& err);
};
// {"levelReward": 2, "bPusher": true, "curIDReal": 3}
template <>
struct FieldCodec<RewardSkin> {
  static const char* Name() { return "reward offer"; }
  static bool Read(const Json& j, RewardSkin& out, LoadContext& ctx, std::string& err);
};
}  // namespace engine
