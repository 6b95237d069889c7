/*
 * Reads the joint tuning tables from JSON and checks their lengths when the component wakes. Each
 * of the three record codecs passes its member names and a storing callback to ReadRecord, which
 * handles both accepted shapes and builds the error text. The registration at the end binds the
 * vectors by name, and Awake logs tables of the wrong length without stopping anything.
 */
#include "game/ragdoll/PlayerAngle.h"

#include "engine/core/Log.h"
#include "game/flow/PhysicsNames.h"

namespace engine {
namespace {

// Reads a small record given either as an object with named members or as an array in member
// order. `fields` are the member names; `read` stores member i from a JSON value.
template <class Fn>
bool ReadRecord(const Json& j, std::initializer_list<const char*> fields, Fn&& read, std::string& err) {
  size_t n = fields.size();
  if (j.is_array()) {
    // The list form has no names to tell members apart, so it must be complete: [10] for a JAngle
    // fails with "expected 2 values, got 1".
    if (j.size() != n) {
      err = "expected " + std::to_string(n) + " values, got " + std::to_string(j.size());
      return false;
    }
    for (size_t i = 0; i < n; ++i)
      if (!read(i, j[i])) {
        // Puts the member name before the inner message, so a bad second value in a JAngle list
        // reads "max: ...".
        err = std::string(fields.begin()[i]) + ": " + err;
        return false;
      }
    return true;
  }
  if (!j.is_object()) {
    err = "expected an object or a list, got " + JsonTypeName(j);
    return false;
  }
  // The object form may be partial: a member left out keeps the value already in the output
  // record. Members stored before a failure stay stored.
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool known = false;
    for (size_t i = 0; i < n; ++i)
      if (it.key() == fields.begin()[i]) {
        known = true;
        if (!read(i, it.value())) {
          err = it.key() + ": " + err;
          return false;
        }
      }
    // A misspelled name fails the read instead of silently leaving the default in place.
    if (!known) {
      err = "unknown member \"" + it.key() + "\"";
      return false;
    }
  }
  return true;
}

}  // namespace

bool FieldCodec<JAngle>::Read(const Json& j, JAngle& out, LoadContext& ctx, std::string& err) {
  return ReadRecord(
      j, {"min", "max"},
      [&](size_t i, const Json& v) { return FieldCodec<float>::Read(v, i == 0 ? out.min : out.max, ctx, err); }, err);
}

bool FieldCodec<PartSpring>::Read(const Json& j, PartSpring& out, LoadContext& ctx, std::string& err) {
  return ReadRecord(
      j, {"spring", "force", "angle"},
      [&](size_t i, const Json& v) {
        // The index follows the name list above, so [40, 2, 10] gives spring 40, force 2 and angle
        // 10. Reordering the names means reordering this choice too.
        float& f = i == 0 ? out.spring : (i == 1 ? out.force : out.angle);
        return FieldCodec<float>::Read(v, f, ctx, err);
      },
      err);
}

bool FieldCodec<PartSetting>::Read(const Json& j, PartSetting& out, LoadContext& ctx, std::string& err) {
  return ReadRecord(
      j, {"oderName", "oderID", "limitForce"},
      [&](size_t i, const Json& v) {
        if (i == 0) return FieldCodec<std::string>::Read(v, out.oderName, ctx, err);
        if (i == 1) return FieldCodec<int>::Read(v, out.oderID, ctx, err);
        return FieldCodec<float>::Read(v, out.limitForce, ctx, err);
      },
      err);
}

}  // namespace engine

void PlayerAngle::Awake() {
  // The ragdoll's sprites always draw on the ragdoll's sorting layer (the pusher overrides it).
  for (auto& s : partSettings) s.oderName = SortingLayers::Player;
  // Only logs. PlayerMovement::ApplySpringSet skips a set shorter than 14 entries and uses the
  // first 14 of a longer one.
  auto check = [this](size_t n, const char* what) {
    if (n != kParts)
      engine::Log::Error(std::string("PlayerAngle on '") + gameObject()->name + "': " + what + " has " +
                         std::to_string(n) + " entries, needs 14");
  };
  check(jAnglesCollison.size(), "jAnglesCollison");
  check(partSettings.size(), "partSettings");
  // The spring sets and idPartsConnect start empty, so one omitted from the data is reported with
  // 0 entries; the two tables above start with 14 default entries.
  check(rartSprings.size(), "rartSprings");
  check(rartSpringsRoll.size(), "rartSpringsRoll");
  check(rartSpringsDown.size(), "rartSpringsDown");
  check(rartSpringsDownAnim.size(), "rartSpringsDownAnim");
  check(rartSpringsUp.size(), "rartSpringsUp");
  check(rartSpringsUpAnim.size(), "rartSpringsUpAnim");
  check(idPartsConnect.size(), "idPartsConnect");
}

FB_REGISTER_COMPONENT(PlayerAngle) {
  t.Field("jAnglesCollison", &PlayerAngle::jAnglesCollison);
  t.Field("partSettings", &PlayerAngle::partSettings);
  t.Field("rartSprings", &PlayerAngle::rartSprings);
  t.Field("rartSpringsRoll", &PlayerAngle::rartSpringsRoll);
  t.Field("rartSpringsDown", &PlayerAngle::rartSpringsDown);
  t.Field("rartSpringsDownAnim", &PlayerAngle::rartSpringsDownAnim);
  t.Field("rartSpringsUp", &PlayerAngle::rartSpringsUp);
  t.Field("rartSpringsUpAnim", &PlayerAngle::rartSpringsUpAnim);
  t.Field("idPartsConnect", &PlayerAngle::idPartsConnect);
}
