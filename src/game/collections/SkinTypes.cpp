/*
 * Turns scene JSON into the skin, pose and reward records and gives ClassSkin its names. Each
 * codec lists its members with Field and hands them to ReadRecord, which matches the keys present
 * in the object and puts a failing member's name before the inner message. The codec then checks
 * the limits that the member types cannot express.
 */
#include "game/collections/SkinTypes.h"

#include <functional>
#include <initializer_list>
#include <utility>

using namespace engine;

FB_REGISTER_ENUM(ClassSkin, {{"Player", 0}, {"Sim", 1}})

const char* ClassSkinName(ClassSkin c) { return c == ClassSkin::Sim ? "Sim" : "Player"; }

namespace {

using Member = std::pair<const char*, std::function<bool(const Json&, std::string&)>>;

// A record is an object of known members, each read by its own codec; an unknown member or a
// value of the wrong type fails with the member's name.
bool ReadRecord(const Json& j, std::initializer_list<Member> members, std::string& err) {
  std::string names;
  for (const Member& m : members) names += std::string(names.empty() ? "" : ", ") + m.first;
  if (!j.is_object()) {
    err = "expected an object with " + names;
    return false;
  }
  // Only the keys present are visited, so an absent member leaves its target as the caller had it.
  // Members read before a failure stay written in the record.
  for (auto it = j.begin(); it != j.end(); ++it) {
    const Member* found = nullptr;
    for (const Member& m : members)
      if (it.key() == m.first) found = &m;
    if (!found) {
      err = "unknown field '" + it.key() + "' (expected " + names + ")";
      return false;
    }
    if (!found->second(*it, err)) {
      err = it.key() + ": " + err;
      return false;
    }
  }
  return true;
}

// The reader captures target and ctx by reference, so a Member must not outlive the Read call that
// made it.
template <class T>
Member Field(const char* name, T& target, LoadContext& ctx) {
  return {name, [&target, &ctx](const Json& v, std::string& err) { return FieldCodec<T>::Read(v, target, ctx, err); }};
}

bool NotNegative(const char* what, int v, std::string& err) {
  if (v >= 0) return true;
  err = std::string(what) + " is negative (" + std::to_string(v) + ")";
  return false;
}

}  // namespace

// The && chain runs the sign checks only after the whole record was read, and stops at the first
// failure so that err keeps that one's text.
bool FieldCodec<ValueUnlock>::Read(const Json& j, ValueUnlock& out, LoadContext& ctx, std::string& err) {
  return ReadRecord(j,
                    {Field("typeUnlock", out.typeUnlock, ctx), Field("valueToUnlock", out.valueToUnlock, ctx),
                     Field("levelNeedUnlock", out.levelNeedUnlock, ctx), Field("nameDisplay", out.nameDisplay, ctx)},
                    err) &&
         NotNegative("valueToUnlock", out.valueToUnlock, err) && NotNegative("levelNeedUnlock", out.levelNeedUnlock, err);
}

bool FieldCodec<PoseData>::Read(const Json& j, PoseData& out, LoadContext& ctx, std::string& err) {
  if (!ReadRecord(j,
                  {Field("poseStart", out.poseStart, ctx), Field("typeUnlock", out.typeUnlock, ctx),
                   Field("valueToUnlock", out.valueToUnlock, ctx), Field("levelNeedUnlock", out.levelNeedUnlock, ctx)},
                  err))
    return false;
  // An empty name is taken as the sign of a value outside the known poses.
  if (PoseStartName(out.poseStart)[0] == '\0') {
    err = "poseStart " + std::to_string(static_cast<int>(out.poseStart)) + " is none of the five poses";
    return false;
  }
  return NotNegative("valueToUnlock", out.valueToUnlock, err) && NotNegative("levelNeedUnlock", out.levelNeedUnlock, err);
}

// A negative levelReward is accepted; only curIDReal is checked for its sign.
bool FieldCodec<RewardSkin>::Read(const Json& j, RewardSkin& out, LoadContext& ctx, std::string& err) {
  return ReadRecord(j,
                    {Field("levelReward", out.levelReward, ctx), Field("bPusher", out.bPusher, ctx),
                     Field("curIDReal", out.curIDReal, ctx)},
                    err) &&
         NotNegative("curIDReal", out.curIDReal, err);
}
