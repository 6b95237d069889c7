// The two sprite effects, built without shaders so that both backends show them alike:
//  - dissolve: per quantised amount a masked copy of the sprite's pixels (noise threshold, glowing
//    edge) is made once and packed into effect pages;
//  - distortion: the picture behind is grabbed into a scratch page and drawn back through a grid
//    mesh whose texture coordinates swirl and pinch toward the centre.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/render/Renderable.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {

// Amounts are rounded to 1/32 steps so that few masked copies are needed: 0.5 becomes step 16 and
// 0.01 becomes step 0. Steps 0 and 32 need no copy, which leaves at most 31 per sprite, level and
// edge colour.
constexpr int kDissolveSteps = 32;

// Gives a lattice point the same value on every call. Only 24 bits are kept, which a float holds
// exactly, so the result stays below 1.
inline float Hash2(int x, int y) {
  uint32_t h = (uint32_t)x * 0x8da6b343u ^ (uint32_t)y * 0xd8163841u;
  h ^= h >> 13;
  h *= 0x9e3779b1u;
  h ^= h >> 16;
  return (h & 0xffffff) / 16777216.f;
}

// Smooth value noise in [0, 1).
float ValueNoise(float x, float y) {
  // floor, not a plain cast, keeps cells the same size on both sides of zero; a cast would merge
  // the two cells around it.
  int ix = (int)std::floor(x), iy = (int)std::floor(y);
  float fx = x - ix, fy = y - iy;
  // Easing the fractions gives zero slope at the cell borders, so no creases show along the
  // lattice.
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  float a = Hash2(ix, iy), b = Hash2(ix + 1, iy), c = Hash2(ix, iy + 1), d = Hash2(ix + 1, iy + 1);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Coarse noise shapes the holes and fine noise frays them. The weights add up to 1, so the range
// stays that of one layer, and the offsets keep both layers from reading the same lattice corner
// at the origin.
float DissolveNoise(float wx, float wy) {
  return ValueNoise(wx * 3.5f, wy * 3.5f) * 0.7f + ValueNoise(wx * 9.f + 31.f, wy * 9.f + 7.f) * 0.3f;
}

}  // namespace

void Renderer::DrawSpriteDissolved(RenderContext& ctx, const Sprite& s, Vec2 pos, Vec2 ax, Vec2 ay, Color color,
                                   bool flipX, bool flipY, float amount, Color edge) {
  int q = (int)std::lround(Mathf::Clamp01(amount) * kDissolveSteps);
  if (q <= 0) {
    DrawSprite(ctx, s, pos, ax, ay, color, flipX, flipY);
    return;
  }
  if (q >= kDissolveSteps) return;
  if (!_effects) _effects = std::make_unique<EffectCache>();
  EffectCache& fx = *_effects;
  const SpriteRegion& reg = _sprites.Region(s, ctx.level);
  if (reg.page < 0) return;
  const int level = reg.level;  // the level drawn (streaming: maybe not the one asked for yet)
  Rgba8 e8 = Premultiply(edge);
  // One variant serves one sprite, level, step and edge colour. The tint is left out of the key
  // because it is applied as vertex colour when the quad is drawn, so differently tinted copies
  // share pixels.
  uint64_t key = ((uint64_t)(uintptr_t)&s << 16) ^ ((uint64_t)level << 8) ^ (uint64_t)q ^
                 ((uint64_t)(e8.r | (e8.g << 8) | (e8.b << 16)) << 40);
  auto it = fx.variants.find(key);
  if (it == fx.variants.end()) {
    EffectCache::Variant v;
    const std::vector<uint32_t>* src = _sprites.Pixels(s, level);
    // Two pixels are reserved on each side. A region 60 wide takes 64 columns: at x = 0 its pixels
    // fill columns 2 to 61 and the texture coordinates run from 1 to 63, so filtering at the rim
    // meets the border and not a neighbour.
    int aw = reg.w + 4, ah = reg.h + 4, x = 0, y = 0;
    const int W = TextureStore::kAtlasWidth, H = TextureStore::kAtlasHeight;
    // The page is tested first because no packer exists before the first page. A full page is left
    // as it is, since earlier variants still point into it, and a new one is started; a sprite
    // that does not fit even there gets no pixels.
    if (src && (fx.page < 0 || !fx.packer->Insert(aw, ah, x, y))) {
      fx.page = _textures.Create(W, H, false, "dissolve");
      fx.packer = std::make_unique<ShelfPacker>(W, H);
      if (!fx.packer->Insert(aw, ah, x, y)) src = nullptr;
    }
    if (src) {
      TexturePage& pg = _textures.Page(fx.page);
      const float t = q / (float)kDissolveSteps, band = 0.09f, soft = 0.02f;
      const float ppu = reg.ppu;
      for (int j = 0; j < reg.h; ++j)
        for (int i = 0; i < reg.w; ++i) {
          uint32_t c = (*src)[(size_t)j * reg.w + i];
          uint32_t out = 0;
          uint32_t a = c >> 24;
          if (a) {
            float n = DissolveNoise(i / ppu, j / ppu);
            // Noise at or below t is gone, and coverage rises to full over the next 0.02. The glow
            // is full up to 0.027 above t and fades out by 0.117. With t = 0.5, noise 0.51 gives
            // half-covered edge colour and noise 0.62 leaves the pixel unchanged.
            float keep = Mathf::Clamp01((n - t) / soft);
            float glow = 1.f - Mathf::Clamp01((n - t - band * 0.3f) / band);
            // The edge colour is scaled by the pixel's own alpha, and the result by keep just as
            // alpha is, so the output stays premultiplied.
            auto mix = [&](int sh, uint8_t ec) {
              float base = ((c >> sh) & 0xff);
              float ev = ec * (a / 255.f);
              return (base + (ev - base) * glow) * keep;
            };
            auto q8 = [](float v) { return (uint32_t)std::clamp((int)std::lround(v), 0, 255); };
            out = (q8(a * keep) << 24) | (q8(mix(16, e8.r)) << 16) | (q8(mix(8, e8.g)) << 8) | q8(mix(0, e8.b));
          }
          pg.pixels[(size_t)(y + 2 + j) * W + x + 2 + i] = out;
        }
      ++pg.version;
      v.page = fx.page;
      v.u0 = (x + 1) / (float)W;
      v.v0 = (y + 1) / (float)H;
      v.u1 = (x + 3 + reg.w) / (float)W;
      v.v1 = (y + 3 + reg.h) / (float)H;
    }
    it = fx.variants.emplace(key, v).first;
  }
  const EffectCache::Variant& v = it->second;
  if (v.page < 0) return;
  const float ppu = reg.ppu;
  float m = reg.margin.x;
  // Corners are measured from the pivot with y up, widened by the margin. For a size of 2, pivot
  // 0.5, margin 0.01 and 200 pixels at 100 per unit, left is -1.01 and right is 1.01.
  float left = -s.pivot.x * s.size.x - m, top = (1 - s.pivot.y) * s.size.y + m;
  float right = left + reg.w / ppu + 2 * m, bottom = top - reg.h / ppu - 2 * m;
  // Because the corners are relative to the pivot, negating an axis mirrors the sprite about its
  // pivot without moving it.
  if (flipX) ax = -ax;
  if (flipY) ay = -ay;
  auto corner = [&](float lx, float ly) { return ctx.ToTarget(pos + ax * lx + ay * ly); };
  Vec2 p[4] = {corner(left, top), corner(right, top), corner(right, bottom), corner(left, bottom)};
  _list.Quad(v.page, false, ctx.clip, p, v.u0, v.v0, v.u1, v.v1, Premultiply(color));
}

void Renderer::DrawDistortion(RenderContext& ctx, Vec2 c, float R, float strength) {
  strength = std::clamp(strength, 0.f, 0.5f);
  if (strength <= 0 || !(R >= 2)) return;
  // Rounding outward can add almost two pixels to the square's side, so this limit keeps the
  // grabbed area within the scratch page.
  R = std::min(R, TextureStore::kScratchSize * 0.5f - 1);
  // The grabbed square, inside the target and the camera's viewport.
  int x0 = (int)std::floor(c.x - R), y0 = (int)std::floor(c.y - R);
  int x1 = (int)std::ceil(c.x + R), y1 = (int)std::ceil(c.y + R);
  IRect lim = ctx.clip.empty() ? IRect{0, 0, _targetW, _targetH} : ctx.clip;
  x0 = std::max(x0, lim.x), y0 = std::max(y0, lim.y);
  x1 = std::min(x1, lim.x + lim.w), y1 = std::min(y1, lim.y + lim.h);
  if (x1 - x0 < 2 || y1 - y0 < 2) return;
  int page = AcquireScratchPage();
  if (page < 0) return;
  IRect area{x0, y0, x1 - x0, y1 - y0};
  _list.Grab(area, page);
  const float S = (float)TextureStore::kScratchSize;
  constexpr int N = 24;
  // The batch must follow the grab, so that the copy is taken before the mesh covers the area. No
  // other batch is added below, so the reference stays valid.
  DrawBatch& b = _list.Batch(PrimKind::Triangles, page, false, ctx.clip);
  uint32_t base = b.vertexCount;
  const Rgba8 white{255, 255, 255, 255};
  for (int j = 0; j <= N; ++j)
    for (int i = 0; i <= N; ++i) {
      float px = x0 + area.w * (i / (float)N), py = y0 + area.h * (j / (float)N);
      float dx = (px - c.x) / R, dy = (py - c.y) / R;
      float r = std::sqrt(dx * dx + dy * dy);
      float sx = px, sy = py;
      // Points outside the circle sample their own place, so the mesh joins the untouched picture
      // without a seam. Inside, f falls from 1 at the centre to 0 at the rim. With strength 0.5
      // and r = 0.5, f is 0.25, the turn 1.125 radians and k 1.2, so the sample comes from 0.6 of
      // the radius.
      if (r < 1) {
        float f = (1 - r) * (1 - r);
        float ang = strength * 9.f * f;  // swirl
        float k = 1 + strength * 1.6f * f;  // pinch: the middle shows what lies farther out
        float ca = std::cos(ang), sa = std::sin(ang);
        float rx = (dx * ca - dy * sa) * k, ry = (dx * sa + dy * ca) * k;
        sx = c.x + rx * R;
        sy = c.y + ry * R;
      }
      // Samples stay half a texel inside the grabbed area, so filtering does not pick up whatever
      // else the scratch page holds.
      sx = std::clamp(sx - x0, 0.5f, area.w - 0.5f);
      sy = std::clamp(sy - y0, 0.5f, area.h - 0.5f);
      _list.vertices.push_back({px, py, white, sx / S, sy / S});
    }
  for (int j = 0; j < N; ++j)
    for (int i = 0; i < N; ++i) {
      // Each row holds N + 1 vertices, so the first cell uses 0, 1, 25 and 26, split into
      // triangles 0-1-26 and 0-26-25.
      uint32_t a = base + (uint32_t)(j * (N + 1) + i);
      uint32_t bq = a + 1, cq = a + N + 1, dq = cq + 1;
      for (uint32_t k : {a, bq, dq, a, dq, cq}) _list.indices.push_back(k);
    }
  b.vertexCount += (uint32_t)((N + 1) * (N + 1));
  b.indexCount += (uint32_t)(N * N * 6);
}

}  // namespace engine
