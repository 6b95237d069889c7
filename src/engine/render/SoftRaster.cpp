/*
 * Draws a list of quads and triangles into a 32-bit pixel target on the CPU, blending
 * premultiplied colours over what is there. Execute cuts the list at each grab and hands the
 * stretches between them either to the calling thread or to a pool that splits the target into
 * horizontal bands. Each band walks the whole stretch in list order but writes its own rows only,
 * so the painting order holds without locks on pixels. A primitive is reduced row by row to a
 * span, which the routines for solid, unrotated or general textured spans fill with 16.16
 * fixed-point texel steps. The pool's job, band counter and pending count are shared, so Run
 * blocks until every thread taking part has finished.
 */
#include "engine/render/SoftRaster.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {
namespace {

// Alpha sits in the top byte, then red, green and blue. The shifts below and the SSE code, which
// takes alpha from the fourth 16-bit lane, depend on this order.
inline uint32_t Pack(Rgba8 c) {
  return ((uint32_t)c.a << 24) | ((uint32_t)c.r << 16) | ((uint32_t)c.g << 8) | c.b;
}

// x * y / 255, rounded, for 8-bit values.
inline uint32_t Mul255(uint32_t x, uint32_t y) {
  // Gives x * y / 255 without a division: 255 * 255 + 128 = 65153, plus 65153 >> 8 = 254 makes
  // 65407, and >> 8 gives 255, so full times full stays full.
  uint32_t t = x * y + 128;
  return (t + (t >> 8)) >> 8;
}

// Multiplies channel by channel, alpha included. The result is premultiplied only if the tint is
// too: half-transparent white has to arrive as 0x80808080, not 0x80ffffff.
inline uint32_t MulColor(uint32_t c, uint32_t tint) {
  return (Mul255(c >> 24, tint >> 24) << 24) | (Mul255((c >> 16) & 0xff, (tint >> 16) & 0xff) << 16) |
         (Mul255((c >> 8) & 0xff, (tint >> 8) & 0xff) << 8) | Mul255(c & 0xff, tint & 0xff);
}

// Premultiplied over.
inline uint32_t Over(uint32_t src, uint32_t dst) {
#if defined(__SSE2__)
  const __m128i z = _mm_setzero_si128();
  __m128i S = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)src), z);
  __m128i D = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)dst), z);
  // Copies the source alpha into all four lanes and subtracts it from 255, giving each channel of
  // the destination the same weight.
  __m128i ia = _mm_sub_epi16(_mm_set1_epi16(255), _mm_shufflelo_epi16(S, _MM_SHUFFLE(3, 3, 3, 3)));
  // The largest value here is 255 * 255 + 128 = 65153, and adding its own high byte gives 65407,
  // so the sums still fit an unsigned 16-bit lane. The shifts must stay logical, as a signed shift
  // would take such values for negative ones.
  __m128i t = _mm_add_epi16(_mm_mullo_epi16(D, ia), _mm_set1_epi16(128));
  t = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
  __m128i O = _mm_add_epi16(S, t);
  return (uint32_t)_mm_cvtsi128_si32(_mm_packus_epi16(O, O));
#else
  uint32_t ia = 255 - (src >> 24);
  auto ch = [&](int sh) {
    uint32_t v = ((src >> sh) & 0xff) + Mul255((dst >> sh) & 0xff, ia);
    return (v > 255 ? 255u : v) << sh;
  };
  return ch(24) | ch(16) | ch(8) | ch(0);
#endif
}

// The skip tests the whole pixel, not just its alpha: a source with alpha 0 but some colour still
// adds light to the destination, as premultiplied blending allows.
inline void PutOver(uint32_t* d, uint32_t src) {
  uint32_t a = src >> 24;
  if (a == 255) {
    *d = src;
  } else if (src != 0) {
    *d = Over(src, *d);
  }
}

struct Sampler {
  const uint32_t* px;
  int pitch;
  int32_t maxS, maxT;  // largest valid fixed-point tap origin
};

#if defined(__SSE2__)
inline __m128i Div255(__m128i x) {  // x: 16-bit products of 8-bit values
  __m128i t = _mm_add_epi16(x, _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}
#endif

// Bilinear fetch at fixed-point texel coordinates (s, t already offset by half a texel).
inline uint32_t Fetch(const Sampler& sm, int32_t s, int32_t t) {
  // Clamping the tap origin repeats the page's edge instead of reading outside it, since the fetch
  // also touches the texel to the right and the row below.
  s = std::clamp(s, 0, sm.maxS);
  t = std::clamp(t, 0, sm.maxT);
  const uint32_t* r0 = sm.px + (size_t)(t >> 16) * sm.pitch + (s >> 16);
  const uint32_t* r1 = r0 + sm.pitch;
  // Seven fraction bits, not eight: a channel difference of up to 255 times 127 is 32385, which
  // still fits the signed 16-bit multiplication below.
  int fx = (s >> 9) & 127, fy = (t >> 9) & 127;
#if defined(__SSE2__) && defined(__x86_64__)
  uint64_t A, B;
  // Eight bytes hold two neighbouring texels, so two loads bring in the whole 2 x 2 footprint.
  // memcpy is used because the address need not be aligned to eight.
  std::memcpy(&A, r0, 8);
  std::memcpy(&B, r1, 8);
  if (A == B && (uint32_t)A == (uint32_t)(A >> 32)) return (uint32_t)A;  // flat: the common case
  const __m128i z = _mm_setzero_si128();
  __m128i Av = _mm_unpacklo_epi8(_mm_cvtsi64_si128((long long)A), z);
  __m128i Bv = _mm_unpacklo_epi8(_mm_cvtsi64_si128((long long)B), z);
  // Mixes the upper and lower rows for both columns at once; the right column is then moved down
  // to the low half and mixed in horizontally. The arithmetic shift keeps negative differences
  // negative.
  __m128i C = _mm_add_epi16(Av, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(Bv, Av), _mm_set1_epi16((short)fy)), 7));
  __m128i C1 = _mm_unpackhi_epi64(C, C);
  __m128i D = _mm_add_epi16(C, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(C1, C), _mm_set1_epi16((short)fx)), 7));
  return (uint32_t)_mm_cvtsi128_si32(_mm_packus_epi16(D, D));
#else
  uint32_t a0 = r0[0], a1 = r0[1], b0 = r1[0], b1 = r1[1];
  if (a0 == a1 && b0 == b1 && a0 == b0) return a0;
  auto lerp = [](int a, int b, int f) { return a + (((b - a) * f) >> 7); };
  uint32_t out = 0;
  for (int sh = 0; sh < 32; sh += 8) {
    int c0 = lerp((a0 >> sh) & 0xff, (b0 >> sh) & 0xff, fy);
    int c1 = lerp((a1 >> sh) & 0xff, (b1 >> sh) & 0xff, fy);
    out |= (uint32_t)std::clamp(lerp(c0, c1, fx), 0, 255) << sh;
  }
  return out;
#endif
}

// Textured span with one tint.
void SpanTextured(uint32_t* d, int n, const Sampler& sm, int32_t s, int32_t t, int32_t ds, int32_t dt,
                  uint32_t tint) {
  if (tint == 0xffffffffu) {
    for (int i = 0; i < n; ++i, s += ds, t += dt) PutOver(d + i, Fetch(sm, s, t));
    return;
  }
#if defined(__SSE2__)
  const __m128i z = _mm_setzero_si128();
  const __m128i T = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)tint), z);
  for (int i = 0; i < n; ++i, s += ds, t += dt) {
    uint32_t c = Fetch(sm, s, t);
    // A fully empty texel leaves the destination as it is, so the blend can be skipped.
    if (c == 0) continue;
    __m128i S = Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128((int)c), z), T));
    __m128i ia = _mm_sub_epi16(_mm_set1_epi16(255), _mm_shufflelo_epi16(S, _MM_SHUFFLE(3, 3, 3, 3)));
    __m128i Dst = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)d[i]), z);
    __m128i O = _mm_add_epi16(S, Div255(_mm_mullo_epi16(Dst, ia)));
    d[i] = (uint32_t)_mm_cvtsi128_si32(_mm_packus_epi16(O, O));
  }
#else
  for (int i = 0; i < n; ++i, s += ds, t += dt) {
    uint32_t c = Fetch(sm, s, t);
    if (c) PutOver(d + i, MulColor(c, tint));
  }
#endif
}

// Linear mix of two premultiplied texels, f in 0..127.
inline uint32_t Lerp2(uint32_t a, uint32_t b, int f) {
  // Also keeps a flat colour bit-exact, which lets SpanAxis find flat areas by comparing mixed
  // columns.
  if (a == b || f == 0) return a;
#if defined(__SSE2__)
  const __m128i z = _mm_setzero_si128();
  __m128i A = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)a), z);
  __m128i B = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)b), z);
  __m128i C = _mm_add_epi16(A, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(B, A), _mm_set1_epi16((short)f)), 7));
  return (uint32_t)_mm_cvtsi128_si32(_mm_packus_epi16(C, C));
#else
  uint32_t out = 0;
  for (int sh = 0; sh < 32; sh += 8) {
    int x = (a >> sh) & 0xff, y = (b >> sh) & 0xff;
    out |= (uint32_t)std::clamp(x + (((y - x) * f) >> 7), 0, 255) << sh;
  }
  return out;
#endif
}

inline uint32_t Tint(uint32_t c, uint32_t tint) { return tint == 0xffffffffu ? c : MulColor(c, tint); }

// Unrotated span: the texel row pair is fixed, so each texel column is mixed vertically once and
// reused by every pixel that falls on it (magnified art such as the sky costs little).
void SpanSolid(uint32_t* d, int n, uint32_t c);

// Takes t once for the whole span, so it may be used only when the vertical texel step is 0. The
// caller checks dt == 0; ds may be negative for mirrored art.
void SpanAxis(uint32_t* d, int n, const Sampler& sm, int32_t s, int32_t t, int32_t ds, uint32_t tint) {
  t = std::clamp(t, 0, sm.maxT);
  const uint32_t* r0 = sm.px + (size_t)(t >> 16) * sm.pitch;
  const uint32_t* r1 = r0 + sm.pitch;
  const int fy = (t >> 9) & 127;
  // Columns start at 0, so -2 matches neither the same-column test nor the next-column test, and
  // the first pixel has to mix both columns.
  int last = -2;
  uint32_t c0 = 0, c1 = 0;
  int i = 0;
  const double invDs = ds > 0 ? 1.0 / ds : 0.0;
  while (i < n) {
    int32_t sc = std::clamp(s, 0, sm.maxS);
    int x0 = sc >> 16;
    if (x0 != last) {
      // Moving one column to the right turns the old right column into the new left one, so only
      // one new mix is needed. Any other jump, or a step to the left, mixes both again.
      c0 = x0 == last + 1 ? c1 : Lerp2(r0[x0], r1[x0], fy);
      c1 = Lerp2(r0[x0 + 1], r1[x0 + 1], fy);
      last = x0;
    }
    // With equal left and right mixes the horizontal fraction has no effect, so one colour serves
    // the pixel and the whole run found below. That run is drawn in one go.
    if (c0 == c1) {
      // A flat area (per row): the run goes on while each pixel's taps read the same texel pair.
      const uint32_t ra = r0[x0 + 1], rb = r1[x0 + 1];
      int k = 1;
      int32_t s2 = s + ds;
      int col = x0;
      // The column scan needs s to move right and to lie inside the page. A mirrored, constant or
      // clamped span takes the pixel-by-pixel search in the other branch.
      if (ds > 0 && s == sc) {
        // Scan texel columns (cheaper than pixels when magnified), then count the pixels.
        int xe = x0 + 1;
        // Up to the span's last tap column (its pair reads one texel further, still on the page).
        const int maxCol = (int)(std::min<int64_t>((int64_t)s + (int64_t)ds * (n - i - 1), sm.maxS) >> 16);
#if defined(__SSE2__)
        {
          const __m128i va = _mm_set1_epi32((int)ra), vb = _mm_set1_epi32((int)rb);
          // The loads cover columns xe + 1 to xe + 8, and xe + 7 <= maxCol keeps the last at most
          // one past maxCol, which is still in the row because maxS leaves room for a right
          // neighbour.
          while (xe + 7 <= maxCol) {  // eight columns a step while the run is long
            const uint32_t* a = r0 + xe + 1;
            const uint32_t* b = r1 + xe + 1;
            __m128i e0 = _mm_and_si128(_mm_cmpeq_epi32(_mm_loadu_si128((const __m128i*)a), va),
                                       _mm_cmpeq_epi32(_mm_loadu_si128((const __m128i*)b), vb));
            __m128i e1 = _mm_and_si128(_mm_cmpeq_epi32(_mm_loadu_si128((const __m128i*)(a + 4)), va),
                                       _mm_cmpeq_epi32(_mm_loadu_si128((const __m128i*)(b + 4)), vb));
            if (_mm_movemask_epi8(_mm_and_si128(e0, e1)) != 0xffff) break;
            xe += 8;
          }
          while (xe + 3 <= maxCol) {
            __m128i ea = _mm_cmpeq_epi32(_mm_loadu_si128((const __m128i*)(r0 + xe + 1)), va);
            __m128i eb = _mm_cmpeq_epi32(_mm_loadu_si128((const __m128i*)(r1 + xe + 1)), vb);
            if (_mm_movemask_epi8(_mm_and_si128(ea, eb)) != 0xffff) break;
            xe += 4;
          }
        }
#endif
        while (xe <= maxCol && r0[xe + 1] == ra && r1[xe + 1] == rb) ++xe;
        // Pixels whose tap column stays below xe.
        const int64_t end = (int64_t)xe << 16;
        // The division only estimates the count; the two loops after it settle it in exact
        // integers. With s = 0, ds = 0x4000 (art magnified four times) and xe = 3, end is 0x30000
        // and k is 12: pixels 0 to 11 tap columns 0 to 2, and the next starts column 3.
        k = (int)((double)(end - s) * invDs);
        while (k > 1 && (int64_t)s + (int64_t)ds * (k - 1) >= end) --k;
        while ((int64_t)s + (int64_t)ds * k < end) ++k;
        // At least one pixel, so that the outer loop always moves on, and never more than the span
        // has left.
        k = std::clamp(k, 1, n - i);
        s2 = s + ds * k;
        col = std::min(xe - 1, (std::clamp(s2 - ds, 0, sm.maxS) >> 16));
      } else {
        while (i + k < n) {
          int x = std::clamp(s2, 0, sm.maxS) >> 16;
          if (x != col) {
            // Both taps of a new column must read the same pair of texels as the run; comparing
            // the source texels avoids mixing each column just to test it.
            if (r0[x] != ra || r1[x] != rb || r0[x + 1] != ra || r1[x + 1] != rb) break;
            col = x;
          }
          ++k;
          s2 += ds;
        }
      }
      // A transparent run writes nothing, but i and s still move past it below.
      if (c0) {
        const uint32_t c = Tint(c0, tint);
        if (k <= 4) {
          for (int j = 0; j < k; ++j) PutOver(d + i + j, c);
        } else {
          SpanSolid(d + i, k, c);
        }
      }
      i += k;
      s = s2;
      // c0 and c1 belong to column x0. If the run ended in another column the cache must be
      // dropped, or the next column could wrongly reuse c1.
      if (col != x0) last = -2;
      continue;
    }
    uint32_t c = Lerp2(c0, c1, (sc >> 9) & 127);
    if (c) {
      c = Tint(c, tint);
      d[i] = (c >> 24) == 255 ? c : Over(c, d[i]);
    }
    ++i;
    s += ds;
  }
}

// Opaque colours are stored without reading the destination and an all-zero colour returns at
// once; anything else is blended four pixels at a time, then two, then one.
void SpanSolid(uint32_t* d, int n, uint32_t c) {
  if ((c >> 24) == 255) {
#if defined(__SSE2__)
    int i = 0;
    if (n >= 8) {
      const __m128i v = _mm_set1_epi32((int)c);
      for (; i + 8 <= n; i += 8) {
        _mm_storeu_si128((__m128i*)(d + i), v);
        _mm_storeu_si128((__m128i*)(d + i + 4), v);
      }
      for (; i + 4 <= n; i += 4) _mm_storeu_si128((__m128i*)(d + i), v);
    }
    for (; i < n; ++i) d[i] = c;
#else
    std::fill(d, d + n, c);
#endif
    return;
  }
  if (c == 0) return;
#if defined(__SSE2__)
  const __m128i z = _mm_setzero_si128();
  __m128i S = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)c), z);
  // Puts the colour in both halves of the register, so each multiplication blends two pixels.
  S = _mm_unpacklo_epi64(S, S);
  __m128i ia = _mm_sub_epi16(_mm_set1_epi16(255), _mm_shufflehi_epi16(_mm_shufflelo_epi16(S, 0xff), 0xff));
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i Dst = _mm_loadu_si128((const __m128i*)(d + i));
    __m128i lo = _mm_add_epi16(S, Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(Dst, z), ia)));
    __m128i hi = _mm_add_epi16(S, Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(Dst, z), ia)));
    _mm_storeu_si128((__m128i*)(d + i), _mm_packus_epi16(lo, hi));
  }
  for (; i + 2 <= n; i += 2) {
    __m128i Dst = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)(d + i)), z);
    __m128i O = _mm_add_epi16(S, Div255(_mm_mullo_epi16(Dst, ia)));
    _mm_storel_epi64((__m128i*)(d + i), _mm_packus_epi16(O, O));
  }
  for (; i < n; ++i) d[i] = Over(c, d[i]);
#else
  for (int i = 0; i < n; ++i) d[i] = Over(c, d[i]);
#endif
}

struct ClipBox {
  int x0, y0, x1, y1;  // exclusive max
};

// An empty clip means the whole target. A clip that misses the target gives a box whose minimum is
// not below its maximum, which ExecuteRange checks for before drawing.
ClipBox ClipBounds(const RasterTarget& t, const IRect& clip) {
  ClipBox b{0, 0, t.width, t.height};
  if (!clip.empty()) {
    b.x0 = std::max(b.x0, clip.x);
    b.y0 = std::max(b.y0, clip.y);
    b.x1 = std::min(b.x1, clip.x + clip.w);
    b.y1 = std::min(b.y1, clip.y + clip.h);
  }
  return b;
}

Sampler MakeSampler(const TexturePage& p) {
  Sampler s;
  s.px = p.pixels.data();
  s.pitch = p.width;
  // The last origin is two below the width because a tap also reads the next texel: a page 256
  // wide allows origins up to column 254, which reads 254 and 255. The same holds for rows.
  s.maxS = std::max(0, (p.width - 2)) << 16;
  s.maxT = std::max(0, (p.height - 2)) << 16;
  return s;
}

inline int32_t Fix(double v) {
  // Converting a double outside the int32 range is undefined in C++, so the value is held within
  // 2.0e9 first, about 30517 texels either way. floor rounds negative values down too, in line
  // with the >> 16 used to get the column.
  v = std::clamp(v * 65536.0, -2.0e9, 2.0e9);
  return (int32_t)std::floor(v);
}

// A primitive entirely above or below the rows being drawn (a band of the target) draws nothing:
// cheaper to see before any set-up, as every band walks the whole list.
inline bool OutsideRows(float y0, float y1, float y2, float y3, const ClipBox& cb) {
  const float lo = std::min(std::min(y0, y1), std::min(y2, y3)), hi = std::max(std::max(y0, y1), std::max(y2, y3));
  return hi < (float)cb.y0 || lo >= (float)cb.y1;
}

// Treats the quad as a parallelogram spanned from vertex 0 by vertex 1 (along u) and vertex 3
// (along v). Vertex 2 only counts for the bounds and the finite check, and the colour is that of
// vertex 0, so callers must keep this vertex order and use one colour.
void RasterQuad(const RasterTarget& tg, const ClipBox& cb, const TexturePage& page, const Vertex* v, bool solid) {
  if (OutsideRows(v[0].y, v[1].y, v[2].y, v[3].y, cb)) return;
  const double p0x = v[0].x, p0y = v[0].y;
  const double ex = v[1].x - p0x, ey = v[1].y - p0y;  // along u
  const double fx = v[3].x - p0x, fy = v[3].y - p0y;  // along v
  // The determinant of the two edges inverts the mapping from parallelogram to screen. It is
  // negative for mirrored quads, which are drawn all the same; only its size is tested, as a quad
  // without area would divide by zero.
  const double det = ex * fy - ey * fx;
  if (!(std::fabs(det) > 1e-9)) return;  // also rejects NaN
  for (int i = 0; i < 4; ++i)
    if (!std::isfinite(v[i].x) || !std::isfinite(v[i].y) || !std::isfinite(v[i].u) || !std::isfinite(v[i].v)) return;
  // a, b in [0,1] across the parallelogram: a = Ax x + Ay y + Ac, b likewise.
  const double Ax = fy / det, Ay = -fx / det, Ac = -(p0x * Ax + p0y * Ay);
  const double Bx = -ey / det, By = ex / det, Bc = -(p0x * Bx + p0y * By);
  double minx = p0x, maxx = p0x, miny = p0y, maxy = p0y;
  for (int i = 1; i < 4; ++i) {
    minx = std::min(minx, (double)v[i].x);
    maxx = std::max(maxx, (double)v[i].x);
    miny = std::min(miny, (double)v[i].y);
    maxy = std::max(maxy, (double)v[i].y);
  }
  // ceil(edge - 0.5) is the first pixel whose centre is at or past the edge. Edges at 10.2 and
  // 13.7 give 10 and 14, so pixels 10 to 13 are drawn. Quads sharing an edge round it alike, so
  // they neither overlap nor leave a gap. The 1e6 limits keep the conversion to int in range.
  int y0 = std::max(cb.y0, (int)std::ceil(std::max(miny, -1e6) - 0.5));
  int y1 = std::min(cb.y1, (int)std::ceil(std::min(maxy, 1e6) - 0.5));
  int xa = std::max(cb.x0, (int)std::ceil(std::max(minx, -1e6) - 0.5));
  int xb = std::min(cb.x1, (int)std::ceil(std::min(maxx, 1e6) - 0.5));
  if (y0 >= y1 || xa >= xb) return;
  const uint32_t color = Pack(v[0].color);
  const double W = page.width, H = page.height;
  const double U0 = v[0].u * W, Ud = (v[1].u - v[0].u) * W;
  const double V0 = v[0].v * H, Vd = (v[3].v - v[0].v) * H;
  const Sampler sm = MakeSampler(page);
  // Texels moved per pixel to the right: 100 texels shown over 200 pixels give 0.5, or 32768. dt
  // is 0 for an unrotated quad, and that selects SpanAxis below.
  const int32_t ds = Fix(Ax * Ud), dt = Fix(Bx * Vd);
  const bool axisAligned = ey == 0 && fx == 0;
  for (int y = y0; y < y1; ++y) {
    const double yc = y + 0.5;
    const double ac = Ac + Ay * yc, bc = Bc + By * yc;
    double lo = -1e9, hi = 1e9;
    auto limit = [&](double k, double kx) {
      // When the coordinate does not change along the row, the row is either wholly inside or
      // wholly outside; pushing hi to -1e9 empties the interval for the latter.
      if (std::fabs(kx) < 1e-12) {
        if (k < 0 || k > 1) hi = -1e9;
        return;
      }
      // Solves 0 <= k + kx * x <= 1 for x. With k = -0.5 and kx = 0.05 the row is inside from x =
      // 10 to 30. A negative kx yields the ends in reverse, hence the swap.
      double t0 = -k / kx, t1 = (1 - k) / kx;
      if (t0 > t1) std::swap(t0, t1);
      lo = std::max(lo, t0);
      hi = std::min(hi, t1);
    };
    limit(ac, Ax);
    limit(bc, Bx);
    if (hi <= lo) continue;
    int xs = std::max(xa, (int)std::ceil(lo - 0.5));
    int xe = std::min(xb, (int)std::ceil(hi - 0.5));
    if (axisAligned) {  // exact edges for rectangles (panels, fills)
      // Takes the ends straight from the vertices, as the divisions in limit could round an edge
      // lying on a pixel centre to the wrong side.
      xs = std::max(xa, (int)std::ceil(minx - 0.5));
      xe = std::min(xb, (int)std::ceil(maxx - 0.5));
    }
    if (xs >= xe) continue;
    uint32_t* d = tg.pixels + (size_t)y * tg.pitch + xs;
    if (solid) {
      SpanSolid(d, xe - xs, color);
      continue;
    }
    const double xc = xs + 0.5;
    const double a = ac + Ax * xc, b = bc + Bx * xc;
    // Texel centres lie at half coordinates, so 0.5 is taken off. For art drawn one to one the
    // first pixel centre maps to 0.5, giving s = 0 and texel 0 unblurred.
    const int32_t s = Fix(U0 + a * Ud - 0.5), t = Fix(V0 + b * Vd - 0.5);
    if (dt == 0) SpanAxis(d, xe - xs, sm, s, t, ds, color);
    else SpanTextured(d, xe - xs, sm, s, t, ds, dt, color);
  }
}

// Indexed triangles with per-vertex colour (Gouraud) and optional texture.
void RasterTriangle(const RasterTarget& tg, const ClipBox& cb, const TexturePage& page, const Vertex& A,
                    const Vertex& B, const Vertex& C, bool solid) {
  if (OutsideRows(A.y, B.y, C.y, C.y, cb)) return;
  const double ax = A.x, ay = A.y, bx = B.x, by = B.y, cx = C.x, cy = C.y;
  // Twice the signed area. Its sign cancels out in the weights, so both windings are drawn.
  const double area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
  if (!(std::fabs(area) > 1e-9)) return;
  for (const Vertex* p : {&A, &B, &C})
    if (!std::isfinite(p->x) || !std::isfinite(p->y) || !std::isfinite(p->u) || !std::isfinite(p->v)) return;
  // Barycentric weights of B and C as planes over the screen.
  const double inv = 1.0 / area;
  // wb(x,y) = ((x-ax)*(cy-ay) - (y-ay)*(cx-ax)) / area ; wc(x,y) = ((y-ay)*(bx-ax) - (x-ax)*(by-ay)) / area
  const double WBx = (cy - ay) * inv, WBy = -(cx - ax) * inv, WBc = -(ax * WBx + ay * WBy);
  const double WCx = -(by - ay) * inv, WCy = (bx - ax) * inv, WCc = -(ax * WCx + ay * WCy);
  double minx = std::min({ax, bx, cx}), maxx = std::max({ax, bx, cx});
  double miny = std::min({ay, by, cy}), maxy = std::max({ay, by, cy});
  int y0 = std::max(cb.y0, (int)std::ceil(std::max(miny, -1e6) - 0.5));
  int y1 = std::min(cb.y1, (int)std::ceil(std::min(maxy, 1e6) - 0.5));
  int xa = std::max(cb.x0, (int)std::ceil(std::max(minx, -1e6) - 0.5));
  int xb = std::min(cb.x1, (int)std::ceil(std::min(maxx, 1e6) - 0.5));
  if (y0 >= y1 || xa >= xb) return;
  const double W = page.width, H = page.height;
  const Sampler sm = MakeSampler(page);
  auto attr = [&](double va, double vb, double vc, double& gx, double& gc, double& gy) {
    // Turns three corner values into a plane: gx and gy are the changes per pixel, gc the value at
    // the target's origin. Texture coordinates and colour channels all go through it.
    gx = (vb - va) * WBx + (vc - va) * WCx;
    gy = (vb - va) * WBy + (vc - va) * WCy;
    gc = va + (vb - va) * WBc + (vc - va) * WCc;
  };
  double g[6][3];  // u, v, r, g, b, a: (dx, const, dy)
  attr(A.u * W - 0.5, B.u * W - 0.5, C.u * W - 0.5, g[0][0], g[0][1], g[0][2]);
  attr(A.v * H - 0.5, B.v * H - 0.5, C.v * H - 0.5, g[1][0], g[1][1], g[1][2]);
  attr(A.color.r, B.color.r, C.color.r, g[2][0], g[2][1], g[2][2]);
  attr(A.color.g, B.color.g, C.color.g, g[3][0], g[3][1], g[3][2]);
  attr(A.color.b, B.color.b, C.color.b, g[4][0], g[4][1], g[4][2]);
  attr(A.color.a, B.color.a, C.color.a, g[5][0], g[5][1], g[5][2]);
  const bool flat = Pack(A.color) == Pack(B.color) && Pack(A.color) == Pack(C.color);
  int32_t step[6];
  for (int k = 0; k < 6; ++k) step[k] = Fix(g[k][0]);
  for (int y = y0; y < y1; ++y) {
    const double yc = y + 0.5;
    double lo = -1e9, hi = 1e9;
    // Inside: wb >= 0, wc >= 0, wb + wc <= 1.
    auto limit = [&](double k, double kx, double bound, bool upper) {
      // k + kx*x >= bound (or <= bound when upper)
      if (std::fabs(kx) < 1e-12) {
        // An edge parallel to the row cannot bound x, so it either leaves the interval alone or
        // empties it.
        if (upper ? k > bound : k < bound) hi = -1e9;
        return;
      }
      double t = (bound - k) / kx;
      // Dividing by a negative kx turns the inequality round, so the bound is a left end only when
      // exactly one of "kx is positive" and "upper" holds.
      bool ge = (kx > 0) != upper;  // x >= t
      if (ge) lo = std::max(lo, t);
      else hi = std::min(hi, t);
    };
    double wb = WBc + WBy * yc, wc = WCc + WCy * yc;
    limit(wb, WBx, 0, false);
    limit(wc, WCx, 0, false);
    limit(wb + wc, WBx + WCx, 1, true);
    if (hi <= lo) continue;
    int xs = std::max(xa, (int)std::ceil(lo - 0.5));
    int xe = std::min(xb, (int)std::ceil(hi - 0.5));
    if (xs >= xe) continue;
    const double xc = xs + 0.5;
    int32_t cur[6];
    // Each row starts afresh from the planes, so rounding in the fixed-point steps builds up along
    // one span at most and not down the triangle.
    for (int k = 0; k < 6; ++k) cur[k] = Fix(g[k][1] + g[k][2] * yc + g[k][0] * xc);
    uint32_t* d = tg.pixels + (size_t)y * tg.pitch + xs;
    const int n = xe - xs;
    if (flat) {
      uint32_t col = Pack(A.color);
      if (solid) SpanSolid(d, n, col);
      else SpanTextured(d, n, sm, cur[0], cur[1], step[0], step[1], col);
      continue;
    }
    for (int i = 0; i < n; ++i) {
      // Stepping in rounded fixed point can leave a channel slightly below 0 or above 255; without
      // the clamp it would spill into the neighbouring channels when packed.
      auto ch = [&](int k) { return (uint32_t)std::clamp(cur[k] >> 16, 0, 255); };
      uint32_t col = (ch(5) << 24) | (ch(2) << 16) | (ch(3) << 8) | ch(4);
      uint32_t src = solid ? col : MulColor(Fetch(sm, cur[0], cur[1]), col);
      PutOver(d + i, src);
      for (int k = 0; k < 6; ++k) cur[k] += step[k];
    }
  }
}

// Copies the area to the top-left corner of the page, cut to the page's size. Pixels outside the
// target become opaque black and copied ones get full alpha, so the grab can be drawn as a solid
// picture.
void GrabArea(const RasterTarget& tg, const IRect& area, TexturePage& page) {
  int w = std::min(area.w, page.width), h = std::min(area.h, page.height);
  for (int y = 0; y < h; ++y) {
    int sy = area.y + y;
    uint32_t* dst = page.pixels.data() + (size_t)y * page.width;
    for (int x = 0; x < w; ++x) {
      int sx = area.x + x;
      dst[x] = (sy >= 0 && sy < tg.height && sx >= 0 && sx < tg.width)
                   ? (tg.pixels[(size_t)sy * tg.pitch + sx] | 0xff000000u)
                   : 0xff000000u;
    }
  }
  ++page.version;
}

}  // namespace

void SoftRaster::Fill(const RasterTarget& t, uint32_t argb) {
  // Goes row by row because pitch, counted in pixels, may be larger than the width; the padding
  // between rows is left alone.
  for (int y = 0; y < t.height; ++y) std::fill(t.pixels + (size_t)y * t.pitch, t.pixels + (size_t)y * t.pitch + t.width, argb);
}

namespace {

// Draws batches b0 up to but not including b1, limited to the given rows. Several threads run it
// at once on the same list, so it must write nothing but pixels of its own rows.
void ExecuteRange(const DrawList& list, TextureStore& textures, const RasterTarget& target, size_t b0, size_t b1,
                  int rowBegin, int rowEnd) {
  for (size_t bi = b0; bi < b1; ++bi) {
    const DrawBatch& b = list.batches[bi];
    if (b.page < 0 || b.page >= textures.Count() || b.kind == PrimKind::Grab) continue;
    const TexturePage& page = textures.Page(b.page);
    ClipBox cb = ClipBounds(target, b.clip);
    // Narrowing the clip box is all that banding needs: spans are still computed from the full
    // shape, so a primitive crossing two bands shows no seam.
    cb.y0 = std::max(cb.y0, rowBegin);
    cb.y1 = std::min(cb.y1, rowEnd);
    if (cb.x0 >= cb.x1 || cb.y0 >= cb.y1) continue;
    const Vertex* v = list.vertices.data() + b.firstVertex;
    if (b.kind == PrimKind::Quads) {
      for (uint32_t q = 0; q + 4 <= b.vertexCount; q += 4) RasterQuad(target, cb, page, v + q, b.solid);
    } else {
      const uint32_t* idx = list.indices.data() + b.firstIndex;
      for (uint32_t i = 0; i + 3 <= b.indexCount; i += 3) {
        uint32_t i0 = idx[i], i1 = idx[i + 1], i2 = idx[i + 2];
        // Indices count from the batch's first vertex. One that points past the batch drops just
        // its triangle.
        if (i0 >= b.vertexCount || i1 >= b.vertexCount || i2 >= b.vertexCount) continue;
        RasterTriangle(target, cb, page, v[i0], v[i1], v[i2], b.solid);
      }
    }
  }
}

// Persistent workers for banded drawing; one job at a time, no allocation per job.
class BandPool {
 public:
  static BandPool& Get() {
    static BandPool pool;
    return pool;
  }
  ~BandPool() {
    {
      std::lock_guard<std::mutex> l(_m);
      _quit = true;
      // Workers wait for _gen to change and look at _quit only afterwards, so without this step
      // they would sleep on and the joins would never return.
      ++_gen;
    }
    _cv.notify_all();
    for (auto& t : _threads) t.join();
  }
  // Holds plain pointers to the list and the textures. They stay valid for the workers because Run
  // does not return before all of them are done.
  struct Job {
    const DrawList* list;
    TextureStore* textures;
    RasterTarget target;
    size_t b0, b1;
    int bands;
    int threads;
    bool fill;
    uint32_t fillColor;
  };
  void Run(const Job& job) {
    EnsureThreads(job.threads - 1);
    {
      std::lock_guard<std::mutex> l(_m);
      _job = job;
      // The caller draws as well, so only threads - 1 workers are waited for. Count, band counter
      // and job are set under the lock before _gen changes, so a woken worker sees them complete.
      _pending = job.threads - 1;
      _nextBand.store(0);
      ++_gen;
    }
    _cv.notify_all();
    Bands(job);
    std::unique_lock<std::mutex> l(_m);
    _done.wait(l, [&] { return _pending == 0; });
  }

 private:
  // Bands are handed out one at a time so that busy parts of the picture spread over threads.
  void Bands(const Job& j) {
    for (;;) {
      // The atomic step gives each band to one thread only; a thread that gets a number past the
      // last band is finished.
      int band = _nextBand.fetch_add(1);
      if (band >= j.bands) return;
      Band(j, band);
    }
  }
  static void Band(const Job& j, int band) {
    int h = j.target.height;
    // One band's end is computed just like the next one's start, so no row is missed or drawn
    // twice: 1080 rows in 16 bands give band 1 rows 67 to 134 and band 2 starts at 135. The 64-bit
    // product avoids overflow.
    int r0 = (int)((int64_t)h * band / j.bands), r1 = (int)((int64_t)h * (band + 1) / j.bands);
    if (j.fill) {
      for (int y = r0; y < r1; ++y)
        std::fill(j.target.pixels + (size_t)y * j.target.pitch, j.target.pixels + (size_t)y * j.target.pitch + j.target.width,
                  j.fillColor);
      return;
    }
    ExecuteRange(*j.list, *j.textures, j.target, j.b0, j.b1, r0, r1);
  }
  void EnsureThreads(int n) {
    while ((int)_threads.size() < n) {
      // Worker numbers start at 1, the caller being the one not counted. The pool only grows; a
      // smaller job leaves the higher numbers idle.
      int index = (int)_threads.size() + 1;
      _threads.emplace_back([this, index] { Worker(index); });
    }
  }
  void Worker(int index) {
    uint64_t seen = 0;
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> l(_m);
        _cv.wait(l, [&] { return _gen != seen; });
        seen = _gen;
        if (_quit) return;
        job = _job;
      }
      // A newly made worker has seen = 0 and may wake for the job before its own. Its number is
      // not below that job's thread count, so it passes over it and does not touch _pending.
      if (index < job.threads) {
        Bands(job);
        std::lock_guard<std::mutex> l(_m);
        if (--_pending == 0) _done.notify_one();
      }
    }
  }
  std::vector<std::thread> _threads;
  std::mutex _m;
  std::condition_variable _cv, _done;
  Job _job{};
  uint64_t _gen = 0;
  int _pending = 0;
  std::atomic<int> _nextBand{0};
  bool _quit = false;
};

}  // namespace

int SoftRaster::DefaultThreads() {
  // Text that is not a number reads as 0 and is raised to 1. The setting may ask for up to 16
  // threads, while the automatic choice stops at 4.
  if (const char* e = std::getenv("FB_RENDER_THREADS"); e && *e) return std::clamp(std::atoi(e), 1, 16);
#if defined(__EMSCRIPTEN__)
  return 1;  // the browser build has no threads
#else
  unsigned hc = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0 when the count is unknown; the lower limit turns that into
  // one thread.
  return (int)std::clamp(hc, 1u, 4u);
#endif
}

void SoftRaster::Execute(const DrawList& list, TextureStore& textures, const RasterTarget& target, int threads) {
  threads = std::clamp(threads, 1, 16);
  // Small targets are not worth the hand-over: four threads need at least 64 rows. This also keeps
  // height / 8 at two bands per thread or more.
  if (target.height < threads * 16) threads = 1;
  size_t start = 0;
  auto run = [&](size_t end) {
    if (end <= start) return;
    if (threads == 1) {
      ExecuteRange(list, textures, target, start, end, 0, target.height);
    } else {
      // Aims at four bands per thread, each of about eight rows or more: with 4 threads, 1080 rows
      // make 16 bands, and 64 rows make 8.
      BandPool::Get().Run({&list, &textures, target, start, end, std::min(threads * 4, target.height / 8), threads, false, 0});
    }
  };
  for (size_t i = 0; i < list.batches.size(); ++i) {
    const DrawBatch& b = list.batches[i];
    if (b.kind != PrimKind::Grab) continue;
    run(i);  // everything before the grab is finished in every band
    // Runs on the calling thread while no worker is drawing, so the page can be rewritten here and
    // read by the batches after it.
    if (b.page >= 0 && b.page < textures.Count()) GrabArea(target, b.grab, textures.Page(b.page));
    start = i + 1;
  }
  // Draws what follows the last grab, or the whole list when there is none.
  run(list.batches.size());
}

void SoftRaster::FillThreaded(const RasterTarget& t, uint32_t argb, int threads) {
  if (threads <= 1 || t.height < threads * 16) {
    Fill(t, argb);
    return;
  }
  // The null list and textures are never followed, as a fill job returns before ExecuteRange. One
  // band per thread is enough because all rows cost the same.
  BandPool::Get().Run({nullptr, nullptr, t, 0, 0, threads, threads, true, argb});
}

}  // namespace engine
