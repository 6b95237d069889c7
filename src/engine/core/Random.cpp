/*
 * Produces random numbers from a 128-bit state that SplitMix fills from one 64-bit seed. A draw
 * advances the state by one step, except that an empty integer range takes none, so adding or
 * reordering draws shifts the later values of that generator. The static functions share one
 * generator, seeded with 1 until InitState is called.
 */
#include "engine/core/Random.h"

namespace engine {
namespace {
uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}
uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
}  // namespace

void Rng::Seed(uint64_t seed) {
  uint64_t x = seed;
  uint64_t a = SplitMix(x), b = SplitMix(x);
  _s[0] = static_cast<uint32_t>(a);
  _s[1] = static_cast<uint32_t>(a >> 32);
  _s[2] = static_cast<uint32_t>(b);
  _s[3] = static_cast<uint32_t>(b >> 32);
  // From an all-zero state NextU32 would return 0 forever.
  if ((_s[0] | _s[1] | _s[2] | _s[3]) == 0) _s[0] = 1;
}

uint32_t Rng::NextU32() {
  uint32_t result = Rotl(_s[1] * 5, 7) * 9;
  uint32_t t = _s[1] << 9;
  _s[2] ^= _s[0];
  _s[3] ^= _s[1];
  _s[1] ^= _s[2];
  _s[0] ^= _s[3];
  _s[2] ^= t;
  _s[3] = Rotl(_s[3], 11);
  return result;
}

// 24 bits fit a float exactly, so the largest result is 16777215/16777216 and never rounds up to
// 1.
float Rng::Value() { return static_cast<float>(NextU32() >> 8) * (1.0f / 16777216.0f); }

int Rng::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // Widened first because max - min can overflow an int. The product's high half then scales the
  // draw: span 6 and draw 0x80000000 give offset 3.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  return static_cast<int>(minInclusive + static_cast<int64_t>((static_cast<uint64_t>(NextU32()) * span) >> 32));
}

float Rng::Range(float minInclusive, float maxInclusive) {
  return minInclusive + (maxInclusive - minInclusive) * Value();
}

Rng& Random::Stream() {
  static Rng rng(1);
  return rng;
}
void Random::InitState(uint64_t seed) { Stream().Seed(seed); }
float Random::value() { return Stream().Value(); }
int Random::Range(int a, int b) { return Stream().Range(a, b); }
float Random::Range(float a, float b) { return Stream().Range(a, b); }

}  // namespace engine
