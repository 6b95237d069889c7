// The portable transcendental functions: accurate to within one unit in the last place, right at
// the special values, and bit for bit the same in every build (the fingerprint below is the same
// for GCC and clang, with or without sanitizers, and for the browser build).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/core/PortableMath.h"

using namespace engine;

namespace {

// Distance in float units in the last place between a float result and the exact value.
double UlpError(float got, double exact) {
  float r = (float)exact;
  double ulp = std::nextafter(std::fabs(r), std::numeric_limits<float>::infinity()) - std::fabs(r);
  return std::fabs((double)got - exact) / ulp;
}

uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// Inputs spread over the ranges the game uses, and beyond.
template <class F>
void Sweep(float lo, float hi, int n, F&& f) {
  for (int i = 0; i <= n; ++i) f(lo + (hi - lo) * (float)i / (float)n);
}

}  // namespace

TEST(PortableMath, WithinOneUlpOfTheExactValue) {
  struct Case {
    const char* name;
    float lo, hi;
    float (*fn)(float);
    double (*exact)(double);
  };
  const Case cases[] = {
      {"sin", -1000.f, 1000.f, Sin, [](double x) { return std::sin(x); }},
      {"cos", -1000.f, 1000.f, Cos, [](double x) { return std::cos(x); }},
      {"atan", -50.f, 50.f, Atan, [](double x) { return std::atan(x); }},
      {"asin", -1.f, 1.f, Asin, [](double x) { return std::asin(x); }},
      {"acos", -1.f, 1.f, Acos, [](double x) { return std::acos(x); }},
      {"exp", -80.f, 80.f, Exp, [](double x) { return std::exp(x); }},
      {"log", 1e-6f, 1e6f, Log, [](double x) { return std::log(x); }},
  };
  for (const Case& c : cases) {
    double worst = 0;
    Sweep(c.lo, c.hi, 200000, [&](float x) { worst = std::max(worst, UlpError(c.fn(x), c.exact(x))); });
    EXPECT_LE(worst, 1.0) << c.name;
  }
  double worst = 0;
  Sweep(-20.f, 20.f, 400, [&](float y) {
    Sweep(-20.f, 20.f, 400, [&](float x) { worst = std::max(worst, UlpError(Atan2(y, x), std::atan2((double)y, (double)x))); });
  });
  EXPECT_LE(worst, 1.0) << "atan2";
  worst = 0;
  Sweep(0.001f, 40.f, 300, [&](float x) {
    Sweep(-6.f, 6.f, 300, [&](float y) { worst = std::max(worst, UlpError(Pow(x, y), std::pow((double)x, (double)y))); });
  });
  EXPECT_LE(worst, 1.0) << "pow";
  float s = 0, c = 0;
  Sweep(-10.f, 10.f, 1000, [&](float x) {
    SinCos(x, s, c);
    EXPECT_EQ(Bits(s), Bits(Sin(x)));
    EXPECT_EQ(Bits(c), Bits(Cos(x)));
  });
}

TEST(PortableMath, SpecialValues) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(std::isnan(Sin(inf)));
  EXPECT_TRUE(std::isnan(Cos(-inf)));
  EXPECT_TRUE(std::isnan(Sin(nan)));
  EXPECT_EQ(Sin(0.f), 0.f);
  EXPECT_TRUE(std::signbit(Sin(-0.f)));
  EXPECT_EQ(Cos(0.f), 1.f);
  EXPECT_EQ(Atan2(0.f, 1.f), 0.f);
  EXPECT_TRUE(std::signbit(Atan2(-0.f, 1.f)));
  EXPECT_FLOAT_EQ(Atan2(0.f, -1.f), 3.14159265f);
  EXPECT_FLOAT_EQ(Atan2(-0.f, -1.f), -3.14159265f);
  EXPECT_FLOAT_EQ(Atan2(1.f, 0.f), 1.57079633f);
  EXPECT_FLOAT_EQ(Atan2(-1.f, 0.f), -1.57079633f);
  EXPECT_FLOAT_EQ(Atan2(inf, inf), 0.785398163f);
  EXPECT_FLOAT_EQ(Atan2(-inf, -inf), -2.35619449f);
  EXPECT_EQ(Atan2(1.f, inf), 0.f);
  EXPECT_TRUE(std::isnan(Atan2(nan, 1.f)));
  EXPECT_FLOAT_EQ(Asin(1.5f), 1.57079633f);   // clamped
  EXPECT_FLOAT_EQ(Acos(-1.5f), 3.14159265f);  // clamped
  EXPECT_EQ(Exp(0.f), 1.f);
  EXPECT_EQ(Exp(-inf), 0.f);
  EXPECT_EQ(Exp(200.f), inf);
  EXPECT_EQ(Log(1.f), 0.f);
  EXPECT_EQ(Log(0.f), -inf);
  EXPECT_TRUE(std::isnan(Log(-1.f)));
  EXPECT_EQ(Pow(2.f, 10.f), 1024.f);
  EXPECT_EQ(Pow(-2.f, 3.f), -8.f);
  EXPECT_EQ(Pow(-2.f, 2.f), 4.f);
  EXPECT_TRUE(std::isnan(Pow(-2.f, 0.5f)));
  EXPECT_EQ(Pow(0.f, 2.f), 0.f);
  EXPECT_EQ(Pow(0.f, -1.f), inf);
  EXPECT_EQ(Pow(nan, 0.f), 1.f);
  EXPECT_EQ(Pow(0.98f, 0.f), 1.f);
}

// FNV-1a over the result bits of every function at fixed inputs. A change here means a flight
// replays differently than before: only ever change it together with the functions.
uint64_t PortableMathFingerprint() {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](float v) {
    uint32_t b = Bits(v);
    for (int i = 0; i < 4; ++i) {
      h ^= (b >> (8 * i)) & 0xff;
      h *= 1099511628211ull;
    }
  };
  for (int i = -20000; i <= 20000; ++i) {
    float x = (float)i * 0.01237f;
    mix(Sin(x));
    mix(Cos(x));
    mix(Atan2(x, 1.7f - x * 0.3f));
    mix(Asin(x * 0.004f));
    mix(Acos(x * 0.004f));
    mix(Exp(x * 0.3f));
    mix(Pow(std::fabs(x) + 0.5f, x * 0.02f));
  }
  return h;
}

TEST(PortableMath, SameBitsInEveryBuild) { EXPECT_EQ(PortableMathFingerprint(), 0xad601e56f0396542ull); }
