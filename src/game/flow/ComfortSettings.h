#pragma once
// The player's comfort settings (blood, screen shake and hit flashes, the bar's speed, the
// gauge's look), stored at once like the sound switches. Each is read from the store once a run
// and kept; a stored value the game does not know (a damaged save, a hand edit) reads as the
// setting's default, with a warning. A change is stored and sent as a "setting" event.
#include <cstdint>
#include <string_view>

enum class BloodMode : uint8_t { Off, Cartoon, Full };
enum class FlashMode : uint8_t { Full, Reduced };
enum class BarSpeed : uint8_t { Normal, Slow };
enum class GaugeLook : uint8_t { Colour, Shapes };

namespace StoreKeys {
inline constexpr std::string_view Blood = "BLOOD";
inline constexpr std::string_view Flashes = "FLASHES";
inline constexpr std::string_view BarSpeed = "BAR_SPEED";
inline constexpr std::string_view Gauge = "GAUGE";
}  // namespace StoreKeys

class ComfortSettings {
 public:
  // One setting: its event name, its stored key, and its values as stored and sent (index =
  // enumerator), the first being the default where `def` says nothing else.
  struct Info {
    std::string_view name;
    std::string_view key;
    const std::string_view* values;
    int count;
    int def;
  };
  enum Which : uint8_t { kBlood, kFlashes, kBarSpeed, kGauge, kCount };
  static const Info& info(Which w);

  static BloodMode blood() { return static_cast<BloodMode>(Get(kBlood)); }
  static FlashMode flashes() { return static_cast<FlashMode>(Get(kFlashes)); }
  static BarSpeed barSpeed() { return static_cast<BarSpeed>(Get(kBarSpeed)); }
  static GaugeLook gauge() { return static_cast<GaugeLook>(Get(kGauge)); }

  static void SetBlood(BloodMode v) { Set(kBlood, static_cast<int>(v)); }
  static void SetFlashes(FlashMode v) { Set(kFlashes, static_cast<int>(v)); }
  static void SetBarSpeed(BarSpeed v) { Set(kBarSpeed, static_cast<int>(v)); }
  static void SetGauge(GaugeLook v) { Set(kGauge, static_cast<int>(v)); }

  // The value's index (0..count-1); the store is read the first time after Forget().
  static int Get(Which w);
  // Stores the value (an index outside the list is ignored) and sends the event.
  static void Set(Which w, int value);
  // The next read goes to the store again (a new run, or a test's restart).
  static void Forget();

  // The bar's swing speed factor of the slow setting.
  static constexpr float kSlowBarFactor = 0.6f;
  // How much of a shake's amplitude the reduced setting keeps.
  static constexpr float kReducedShake = 0.25f;
};

// Hit flashes under the reduced setting: at most kMaxPerSecond flashes start in any second of real
// time. Flashes that start in the same frame are seen as one and count once.
class FlashLimiter {
 public:
  static constexpr int kMaxPerSecond = 3;
  // True when a flash starting now may show; under the full setting, always.
  static bool Admit();
  static void Reset();
};
