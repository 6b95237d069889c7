// The stored-value part of TaskUtil (the timed calls live with the task system).
#include "engine/core/Random.h"
#include "engine/store/Store.h"
#include "game/flow/TaskUtil.h"

using engine::Store;

bool TaskUtil::Tdz() { return engine::Random::Range(1, 11) < 6; }

bool TaskUtil::CheckKeyOne(std::string_view key) {
  Store& plain = Store::Plain();
  if (plain.GetInt(key, 0) != 0) return false;
  plain.SetInt(key, 1);
  return true;
}

std::string TaskUtil::Convert(int value) { return std::to_string(value); }

int TaskUtil::GetInt(std::string_view key) { return Store::Main().GetInt(key, 0); }
int TaskUtil::GetInt(std::string_view key, int def) { return Store::Main().GetInt(key, def); }
void TaskUtil::SetInt(std::string_view key, int value) { Store::Main().SetInt(key, value); }
float TaskUtil::GetFloat(std::string_view key) { return Store::Main().GetFloat(key, 0.0f); }
float TaskUtil::GetFloat(std::string_view key, float def) { return Store::Main().GetFloat(key, def); }
void TaskUtil::SetFloat(std::string_view key, float value) { Store::Main().SetFloat(key, value); }
std::string TaskUtil::GetString(std::string_view key) { return Store::Main().GetString(key, ""); }
std::string TaskUtil::GetString(std::string_view key, std::string_view def) {
  return Store::Main().GetString(key, def);
}
void TaskUtil::SetString(std::string_view key, std::string_view value) { Store::Main().SetString(key, value); }
