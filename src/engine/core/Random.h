#pragma once
// Seeded randomness (xoshiro128**). One process-wide stream seeded by --seed, so that the same
// seed and script give the same run; components that need their own stream make a Rng.
#include <cstdint>

namespace engine {

class Rng {
 public:
  explicit Rng(uint64_t seed = 1) { Seed(seed); }
  void Seed(uint64_t seed);
  uint32_t NextU32();
  float Value();                          // [0, 1)
  int Range(int minInclusive, int maxExclusive);  // min when the range is empty
  float Range(float minInclusive, float maxInclusive);

 private:
  uint32_t _s[4]{};
};

struct Random {
  static void InitState(uint64_t seed);
  static float value();  // [0, 1)
  static int Range(int minInclusive, int maxExclusive);
  static float Range(float minInclusive, float maxInclusive);
  static Rng& Stream();
};

}  // namespace engine
