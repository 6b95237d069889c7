/*
 * Computes elementary functions by shrinking the argument to a short interval, summing a
 * fixed-length polynomial there and undoing the reduction, all in double with one rounding to
 * float at the end. Sin, Cos and SinCos share Reduce and the two polynomials, Asin and Acos go
 * through Atan2D, and Pow combines LogD with ExpD. The grouping and order of the arithmetic are
 * part of the result, so even an algebraically equal rewrite can change the last bit.
 */
#include "engine/core/PortableMath.h"

#include <cmath>
#include <limits>

namespace engine {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfPi = 1.57079632679489661923;
constexpr double kQuarterPi = 0.78539816339744830962;
// pi/2 in two parts: the first has 33 significant bits, so n * kPio2Hi is exact for |n| < 2^20.
constexpr double kPio2Hi = 1.57079632673412561417e+00;
constexpr double kPio2Lo = 6.07710050650619224932e-11;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;
// The exponents multiplied with this are at most 1075 in size, or 11 bits, so the product fits a
// double's 53 bits and is exact.
constexpr double kLn2Hi = 6.93147180369123816490e-01;  // 32 significant bits
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kInvLn2 = 1.44269504088896338700e+00;
constexpr double kSqrtHalf = 0.70710678118654752440;

// Taylor series on |r| <= pi/4: the first omitted term is below 2^-60 of the result.
double SinPoly(double r) {
  double z = r * r;
  double p = 1.0 / 6227020800.0;           // 1/13!
  p = p * z - 1.0 / 39916800.0;            // 1/11!
  p = p * z + 1.0 / 362880.0;              // 1/9!
  p = p * z - 1.0 / 5040.0;                // 1/7!
  p = p * z + 1.0 / 120.0;                 // 1/5!
  p = p * z - 1.0 / 6.0;                   // 1/3!
  return r + r * z * p;
}

double CosPoly(double r) {
  double z = r * r;
  double p = 1.0 / 87178291200.0;          // 1/14!
  p = p * z - 1.0 / 479001600.0;           // 1/12!
  p = p * z + 1.0 / 3628800.0;             // 1/10!
  p = p * z - 1.0 / 40320.0;               // 1/8!
  p = p * z + 1.0 / 720.0;                 // 1/6!
  p = p * z - 1.0 / 24.0;                  // 1/4!
  p = p * z + 0.5;                         // 1/2!
  return 1.0 - z * p;
}

// x = n * pi/2 + r with |r| <= pi/4 (a little more for huge x, where float inputs are integers
// and the reduction loses accuracy but stays the same everywhere).
double Reduce(double x, int& quadrant) {
  // For x = 3, n is 2 and r is 3 - pi = -0.1416; quadrant 2 makes Sin return -sin(r) = 0.1411.
  double n = std::nearbyint(x * kTwoOverPi);
  // fmod comes before the cast because n can reach about 2e38, far beyond a long long. It keeps
  // the sign of n, so n = -1 gives -1, which the next line turns into 3.
  quadrant = (int)(long long)std::fmod(n, 4.0);
  if (quadrant < 0) quadrant += 4;
  return (x - n * kPio2Hi) - n * kPio2Lo;
}

// atan(t) for 0 <= t <= 1: reduced to |u| <= tan(pi/8) and a series in u.
double AtanUnit(double t) {
  double base = 0;
  if (t > 0.41421356237309504880) {  // tan(pi/8)
    // Uses atan(t) = pi/4 + atan((t - 1) / (t + 1)); t = 1 gives a zero series and exactly
    // kQuarterPi.
    t = (t - 1.0) / (t + 1.0);
    base = kQuarterPi;
  }
  double z = t * t;
  // Series to u^25: the first omitted term is below 2^-57 for |u| <= tan(pi/8).
  double p = 0;
  for (int k = 12; k >= 1; --k) p = p * z + ((k & 1) ? -1.0 : 1.0) / (2 * k + 1);
  return base + (t + t * z * p);
}

double AtanD(double x) {
  double a = std::fabs(x);
  double r = a <= 1.0 ? AtanUnit(a) : kHalfPi - AtanUnit(1.0 / a);
  return x < 0 ? -r : r;
}

double Atan2D(double y, double x) {
  if (std::isnan(x) || std::isnan(y)) return x + y;
  if (y == 0) {
    if (std::signbit(x)) return std::signbit(y) ? -kPi : kPi;
    return y;  // keeps the sign of zero
  }
  if (x == 0) return y > 0 ? kHalfPi : -kHalfPi;
  if (std::isinf(x) || std::isinf(y)) {
    double ax = std::isinf(x) ? (x > 0 ? 0.0 : kPi) : 0.0;
    if (std::isinf(y)) ax = std::isinf(x) ? (x > 0 ? kQuarterPi : 3 * kQuarterPi) : kHalfPi;
    return y < 0 ? -ax : ax;
  }
  double ay = std::fabs(y), axx = std::fabs(x);
  // Dividing the smaller magnitude by the larger keeps the argument in [0, 1]. For y = 1, x = -1
  // this gives pi/4, and the reflection below makes it 3 pi/4.
  double r = ay <= axx ? AtanUnit(ay / axx) : kHalfPi - AtanUnit(axx / ay);
  if (x < 0) r = kPi - r;
  return y < 0 ? -r : r;
}

double ExpD(double x) {
  if (std::isnan(x)) return x;
  // The two cutoffs also absorb the infinities, so n stays between -1075 and 1023 and converts to
  // int.
  if (x > 709.0) return std::numeric_limits<double>::infinity();
  if (x < -745.0) return 0.0;
  double n = std::nearbyint(x * kInvLn2);
  double r = (x - n * kLn2Hi) - n * kLn2Lo;  // |r| <= 0.35
  // Taylor series to r^12: the first omitted term is below 2^-60 of the result.
  static constexpr double kInvFact[12] = {1.0,           1.0,            0.5,           1.0 / 6,
                                          1.0 / 24,      1.0 / 120,      1.0 / 720,     1.0 / 5040,
                                          1.0 / 40320,   1.0 / 362880,   1.0 / 3628800, 1.0 / 39916800};
  double p = 1.0 / 479001600.0;  // 1/12!
  for (int k = 11; k >= 1; --k) p = p * r + kInvFact[k];
  p = p * r + 1.0;
  return std::ldexp(p, (int)n);
}

double LogD(double x) {
  if (std::isnan(x) || x < 0) return std::numeric_limits<double>::quiet_NaN();
  if (x == 0) return -std::numeric_limits<double>::infinity();
  if (std::isinf(x)) return x;
  int e = 0;
  double m = std::frexp(x, &e);  // m in [0.5, 1)
  // Moves m to [sqrt(1/2), sqrt(2)), so an x near 1 gets e = 0 and loses nothing to cancellation
  // against e * ln 2. For x = 8, frexp gives 0.5 and 4, which become 1 and 3.
  if (m < kSqrtHalf) {
    m *= 2;
    --e;
  }
  double s = (m - 1.0) / (m + 1.0);  // |s| <= 0.1716
  double z = s * s;
  // log(m) = 2 atanh(s) = 2 (s + s^3/3 + s^5/5 + ...), to s^23.
  double p = 0;
  for (int k = 11; k >= 1; --k) p = p * z + 1.0 / (2 * k + 1);
  double lm = 2.0 * (s + s * z * p);
  return (e * kLn2Hi + lm) + e * kLn2Lo;
}

}  // namespace

float Sin(float x) {
  if (!std::isfinite(x)) return x - x;
  if (x == 0) return x;  // keeps the sign of zero
  int q = 0;
  double r = Reduce(x, q);
  double v = (q & 1) ? CosPoly(r) : SinPoly(r);
  return (float)(q & 2 ? -v : v);
}

float Cos(float x) {
  if (!std::isfinite(x)) return x - x;
  int q = 0;
  double r = Reduce(x, q);
  double v = (q & 1) ? SinPoly(r) : CosPoly(r);
  return (float)((q == 1 || q == 2) ? -v : v);
}

// Runs Reduce once for both results. The quadrant and sign rules repeat those of Sin and Cos, so a
// change to one must be made in the others to keep their bits equal.
void SinCos(float x, float& s, float& c) {
  if (!std::isfinite(x)) {
    s = c = x - x;
    return;
  }
  if (x == 0) {
    s = x;
    c = 1;
    return;
  }
  int q = 0;
  double r = Reduce(x, q);
  double sr = SinPoly(r), cr = CosPoly(r);
  double sv = (q & 1) ? cr : sr, cv = (q & 1) ? sr : cr;
  s = (float)(q & 2 ? -sv : sv);
  c = (float)((q == 1 || q == 2) ? -cv : cv);
}

float Atan2(float y, float x) { return (float)Atan2D(y, x); }
float Atan(float x) { return std::isnan(x) ? x : (float)AtanD(x); }

float Asin(float x) {
  if (std::isnan(x)) return x;
  double d = x < -1.f ? -1.0 : (x > 1.f ? 1.0 : (double)x);
  // asin(d) = atan2(d, sqrt(1 - d^2)); the product form avoids the digits lost by squaring d near
  // 1.
  return (float)Atan2D(d, std::sqrt((1.0 - d) * (1.0 + d)));
}

float Acos(float x) {
  if (std::isnan(x)) return x;
  double d = x < -1.f ? -1.0 : (x > 1.f ? 1.0 : (double)x);
  // The same identity with the arguments swapped; the first is never negative, so the result lies
  // in [0, pi].
  return (float)Atan2D(std::sqrt((1.0 - d) * (1.0 + d)), d);
}

float Exp(float x) { return (float)ExpD(x); }
float Log(float x) { return (float)LogD(x); }

float Pow(float x, float y) {
  // This test and the next precede the NaN test, so Pow(NaN, 0) and Pow(1, NaN) are 1, as in C's
  // pow.
  if (y == 0) return 1.f;
  if (x == 1.f) return 1.f;
  if (std::isnan(x) || std::isnan(y)) return x + y;
  double dy = y;
  bool yInt = std::nearbyint(dy) == dy;
  if (x < 0) {
    if (!yInt) return std::numeric_limits<float>::quiet_NaN();
    // An infinite y passes as an integer, but fmod then gives NaN, so it counts as even.
    bool odd = std::fmod(std::fabs(dy), 2.0) == 1.0;
    float m = (float)ExpD(dy * LogD(-(double)x));
    return odd ? -m : m;
  }
  if (x == 0) {
    bool odd = yInt && std::fmod(std::fabs(dy), 2.0) == 1.0;
    float z = y < 0 ? std::numeric_limits<float>::infinity() : 0.f;
    return odd && std::signbit(x) ? -z : z;
  }
  return (float)ExpD(dy * LogD(x));
}

}  // namespace engine

extern "C" {
float fb_sinf(float x) { return engine::Sin(x); }
float fb_cosf(float x) { return engine::Cos(x); }
float fb_atan2f(float y, float x) { return engine::Atan2(y, x); }
float fb_expf(float x) { return engine::Exp(x); }
}
