// The stored-value part of TaskUtil (the timed calls live with the task system).
#include <map>
#include <string>
#include <variant>

#include "engine/core/Random.h"
#include "engine/store/Store.h"
#include "game/flow/TaskUtil.h"

using engine::Store;

namespace {
using Value = std::variant<int, float, std::string>;
// The layer keeps one map per store, since once-only marks go to the plain store and all other
// values to the main one; the same key can be in both without a clash.
struct Scratch {
  bool on = false;
  std::map<std::string, Value, std::less<>> main, plain;
};
Scratch& Sc() {
  static Scratch s;
  return s;
}
// A key held with another type counts as not found, because std::get_if then gives null, and the
// caller goes on to the store.
template <class T>
const T* Find(const std::map<std::string, Value, std::less<>>& m, std::string_view key) {
  auto it = m.find(key);
  return it == m.end() ? nullptr : std::get_if<T>(&it->second);
}
}  // namespace

// Clearing first means a second call without EndScratch also starts from an empty layer.
void TaskUtil::BeginScratch() {
  Sc().main.clear();
  Sc().plain.clear();
  Sc().on = true;
}
void TaskUtil::EndScratch() {
  Sc().on = false;
  Sc().main.clear();
  Sc().plain.clear();
}
bool TaskUtil::scratch() { return Sc().on; }

// The upper bound is exclusive, so 1 to 5 pass out of 1 to 10.
bool TaskUtil::Tdz() { return engine::Random::Range(1, 11) < 6; }

bool TaskUtil::CheckKeyOne(std::string_view key) {
  if (Sc().on) {
    // A mark in the layer decides if there is one, otherwise the store does. A key new to both
    // returns true once and is marked in memory only, so after EndScratch it can pass again.
    if (const int* v = Find<int>(Sc().plain, key); v ? *v != 0 : Store::Plain().GetInt(key, 0) != 0) return false;
    Sc().plain[std::string(key)] = 1;
    return true;
  }
  Store& plain = Store::Plain();
  if (plain.GetInt(key, 0) != 0) return false;
  plain.SetInt(key, 1);
  return true;
}

std::string TaskUtil::Convert(int value) { return std::to_string(value); }

int TaskUtil::GetInt(std::string_view key) { return GetInt(key, 0); }
int TaskUtil::GetInt(std::string_view key, int def) {
  if (Sc().on)
    if (const int* v = Find<int>(Sc().main, key)) return *v;
  return Store::Main().GetInt(key, def);
}
// During a scratch the write returns before it reaches the store. It also replaces a value of
// another type: after SetInt and then SetFloat on one key, GetInt finds no int in the layer and
// reads the store.
void TaskUtil::SetInt(std::string_view key, int value) {
  if (Sc().on) {
    Sc().main[std::string(key)] = value;
    return;
  }
  Store::Main().SetInt(key, value);
}
float TaskUtil::GetFloat(std::string_view key) { return GetFloat(key, 0.0f); }
float TaskUtil::GetFloat(std::string_view key, float def) {
  if (Sc().on)
    if (const float* v = Find<float>(Sc().main, key)) return *v;
  return Store::Main().GetFloat(key, def);
}
void TaskUtil::SetFloat(std::string_view key, float value) {
  if (Sc().on) {
    Sc().main[std::string(key)] = value;
    return;
  }
  Store::Main().SetFloat(key, value);
}
std::string TaskUtil::GetString(std::string_view key) { return GetString(key, ""); }
std::string TaskUtil::GetString(std::string_view key, std::string_view def) {
  if (Sc().on)
    if (const std::string* v = Find<std::string>(Sc().main, key)) return *v;
  return Store::Main().GetString(key, def);
}
void TaskUtil::SetString(std::string_view key, std::string_view value) {
  if (Sc().on) {
    Sc().main[std::string(key)] = std::string(value);
    return;
  }
  Store::Main().SetString(key, value);
}
