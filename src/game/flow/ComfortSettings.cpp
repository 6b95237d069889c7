/*
 * Turns stored setting texts into value indexes and rations hit flashes. The first Get of a
 * setting looks its text up in the row's value list and caches the index; later reads come from
 * the cache until Forget empties it. Set updates cache and store together. FlashLimiter::Admit
 * asks for the flash setting through the same cache, and both Forget and a change of that setting
 * clear its history.
 */
#include "game/flow/ComfortSettings.h"

#include <array>
#include <string>

#include "engine/core/Events.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/flow/TaskUtil.h"

using namespace engine;

namespace {

constexpr std::string_view kBloodValues[] = {"off", "cartoon", "full"};
constexpr std::string_view kFlashValues[] = {"full", "reduced"};
constexpr std::string_view kBarValues[] = {"normal", "slow"};
constexpr std::string_view kGaugeValues[] = {"colour", "shapes"};

// Rows stand in the order of Which, since the enumerator is the index. The last number is the
// default's index: blood's 2 gives "full".
const ComfortSettings::Info kInfo[ComfortSettings::kCount] = {
    {"blood", StoreKeys::Blood, kBloodValues, 3, 2},
    {"flashes", StoreKeys::Flashes, kFlashValues, 2, 0},
    {"bar_speed", StoreKeys::BarSpeed, kBarValues, 2, 0},
    {"gauge", StoreKeys::Gauge, kGaugeValues, 2, 0},
};

struct Cache {
  std::array<int, ComfortSettings::kCount> value{};
  std::array<bool, ComfortSettings::kCount> loaded{};
};
Cache& C() {
  static Cache c;
  return c;
}

int Read(const ComfortSettings::Info& s) {
  std::string stored = TaskUtil::GetString(s.key, "");
  // Nothing stored yet is normal, so the default comes back without a warning.
  if (stored.empty()) return s.def;
  for (int i = 0; i < s.count; ++i)
    if (stored == s.values[i]) return i;
  Log::Warning("setting \"" + std::string(s.key) + "\": stored value \"" + stored + "\" is not one of the game's; it reads as \"" +
               std::string(s.values[s.def]) + "\"");
  return s.def;
}

}  // namespace

const ComfortSettings::Info& ComfortSettings::info(Which w) { return kInfo[w]; }

int ComfortSettings::Get(Which w) {
  Cache& c = C();
  if (!c.loaded[w]) {
    c.value[w] = Read(kInfo[w]);
    c.loaded[w] = true;
  }
  return c.value[w];
}

void ComfortSettings::Set(Which w, int value) {
  const Info& s = kInfo[w];
  if (value < 0 || value >= s.count) return;
  Cache& c = C();
  c.value[w] = value;
  c.loaded[w] = true;
  TaskUtil::SetString(s.key, s.values[value]);
  EventLog::Emit("setting", {{"name", s.name}, {"value", s.values[value]}});
  if (w == kFlashes) FlashLimiter::Reset();
}

void ComfortSettings::Forget() {
  C() = Cache{};
  FlashLimiter::Reset();
}

// ------------------------------------------------------------------ flashes

namespace {
struct Flashes {
  // The real times of the last admitted flashes, oldest first, and the frame of the newest.
  std::array<double, FlashLimiter::kMaxPerSecond> at{};
  int count = 0;
  int64_t frame = -1;
};
Flashes& F() {
  static Flashes f;
  return f;
}
}  // namespace

bool FlashLimiter::Admit() {
  if (ComfortSettings::flashes() == FlashMode::Full) return true;
  Flashes& f = F();
  if (f.frame == Time::frameCount && f.count > 0) return true;  // joins this frame's flash
  double now = Time::unscaledTime;
  if (f.count == kMaxPerSecond) {
    // at[0] is the oldest of the three. After flashes at 0.0, 0.3 and 0.6, one at 0.9 is refused;
    // one at 1.1 drops 0.0 and leaves 0.3, 0.6, 1.1.
    if (now - f.at[0] < 1.0) return false;
    for (int i = 1; i < f.count; ++i) f.at[i - 1] = f.at[i];
    --f.count;
  }
  f.at[f.count++] = now;
  f.frame = Time::frameCount;
  return true;
}

void FlashLimiter::Reset() { F() = Flashes{}; }
