/*
 * Draws one named sprite. The name is resolved to an asset through the current renderer, the
 * object's transform is reduced to two axes in the picture plane, and both go back to the renderer
 * with tint, flips and effects. WorldBounds leaves its axes behind for the next Render, which uses
 * them once and otherwise computes its own. CoversView is a separate, strict test of whether the
 * sprite hides the whole view.
 */
#include "engine/render/SpriteRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/render/Renderer.h"

namespace engine {

// A half turn about the vertical axis (q = 0, 1, 0, 0) gives yy = 1, so axisX becomes (-s.x, 0)
// and the art is mirrored. A quarter turn about the depth axis gives axisX = (0, s.x) and axisY =
// (-s.y, 0).
void PlaneAxes(const Transform& t, Vec2& position, Vec2& axisX, Vec2& axisY) {
  Vec3 p = t.position();
  Quat q = t.rotation();
  Vec3 s = t.lossyScale();
  position = {p.x, p.y};
  // The first two columns of the rotation matrix, in the picture plane.
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, wz = q.w * q.z;
  axisX = {(1 - 2 * (yy + zz)) * s.x, 2 * (xy + wz) * s.x};
  axisY = {2 * (xy - wz) * s.y, (1 - 2 * (xx + zz)) * s.y};
}

const Sprite* SpriteRenderer::spriteAsset() {
  Renderer* r = Renderer::Current();
  if (!r) return nullptr;
  // The result is kept per name and renderer, a failed lookup included, so an unknown name is
  // searched for and logged once rather than on each call.
  if (sprite != _spriteCache || _library != r) {
    _spriteCache = sprite;
    _library = r;
    _sprite = sprite.empty() ? nullptr : r->FindSprite(sprite);
    if (!_sprite && !sprite.empty())
      Log::Warning("render: " + (gameObject() ? gameObject()->Path() : std::string("?")) +
                   ": SpriteRenderer.sprite \"" + sprite + "\" is not in content/art");
  }
  return _sprite;
}

Bounds SpriteRenderer::bounds() {
  Vec2 mn, mx;
  float z = gameObject() ? transform().position().z : 0.f;
  if (!WorldBounds(mn, mx)) {
    Vec2 p = gameObject() ? transform().position().xy() : Vec2{};
    return {{p.x, p.y, z}, {0, 0, 0}};
  }
  return Bounds::FromMinMax({mn.x, mn.y, z}, {mx.x, mx.y, z});
}

bool SpriteRenderer::WorldBounds(Vec2& mn, Vec2& mx) {
  const Sprite* s = spriteAsset();
  if (!s) return false;
  Vec2 pos, ax, ay;
  PlaneAxes(transform(), pos, ax, ay);
  // Kept for the Render call that follows in the same camera pass.
  _pos = pos;
  _ax = ax;
  _ay = ay;
  _axesFresh = true;
  Vec2 lo = s->min(), hi = s->max();
  // The stored axes stay unflipped because Render passes the flips on separately. Negating an axis
  // mirrors about the pivot: edges at -0.25 and 0.75 have their centre at 0.25, which moves to
  // -0.25.
  if (flipX) ax = -ax;
  if (flipY) ay = -ay;
  // Box of the four corners: centre plus the absolute half-extents along each axis.
  Vec2 c = pos + ax * ((lo.x + hi.x) * 0.5f) + ay * ((lo.y + hi.y) * 0.5f);
  float hx = (hi.x - lo.x) * 0.5f, hy = (hi.y - lo.y) * 0.5f;
  float ex = std::fabs(ax.x) * hx + std::fabs(ay.x) * hy;
  float ey = std::fabs(ax.y) * hx + std::fabs(ay.y) * hy;
  if (distortionStrength > 0) {  // the swirl reaches beyond the art
    float rr = std::max(ex, ey) * std::max(1.f, distortionRadius);
    ex = std::max(ex, rr);
    ey = std::max(ey, rr);
  }
  mn = {c.x - ex, c.y - ey};
  mx = {c.x + ex, c.y + ey};
  return true;
}

void SpriteRenderer::RenderDistortion(RenderContext& ctx, const Sprite& s, Vec2 pos, Vec2 ax, Vec2 ay) {
  Vec2 lo = s.min(), hi = s.max();
  Vec2 c = pos + ax * ((lo.x + hi.x) * 0.5f) + ay * ((lo.y + hi.y) * 0.5f);
  float half = std::max(ax.magnitude() * (hi.x - lo.x), ay.magnitude() * (hi.y - lo.y)) * 0.5f;
  ctx.renderer->DrawDistortion(ctx, ctx.ToTarget(c), half * std::max(0.1f, distortionRadius) * ctx.scale,
                               distortionStrength);
}

bool SpriteRenderer::CoversView(RenderContext& ctx) {
  const Sprite* s = spriteAsset();
  if (!s || color.a < 1 || dissolveAmount > 0 || distortionStrength > 0) return false;
  Vec2 pos, ax, ay;
  PlaneAxes(transform(), pos, ax, ay);
  // The test is exact, and a quarter turn fails it too, since ax.x is then 0.
  if (ax.y != 0 || ay.x != 0 || ax.x == 0 || ay.y == 0) return false;  // turned: not a plain rectangle
  const int level = ctx.renderer->SpriteLevel(ctx, ax, ay);
  const SpriteRegion& reg = ctx.renderer->sprites().Region(*s, level);
  // The opaque texels less one texel on each side: every pixel there samples opaque texels only.
  if (reg.opaqueX1 - reg.opaqueX0 < 3 || reg.opaqueY1 - reg.opaqueY0 < 3) return false;
  const float ppu = reg.ppu;
  // Texel rows count downwards while y grows upwards, hence the subtraction from top. A 2 x 2
  // sprite with a centred pivot, 100 texels per unit and 200 opaque texels each way gives -0.99 to
  // 0.99 on both axes.
  const float left = -s->pivot.x * s->size.x, top = (1 - s->pivot.y) * s->size.y;
  Vec2 lo{left + (reg.opaqueX0 + 1) / ppu, top - (reg.opaqueY1 - 1) / ppu};
  Vec2 hi{left + (reg.opaqueX1 - 1) / ppu, top - (reg.opaqueY0 + 1) / ppu};
  if (flipX) ax = -ax;
  if (flipY) ay = -ay;
  float x0 = pos.x + ax.x * lo.x, x1 = pos.x + ax.x * hi.x, y0 = pos.y + ay.y * lo.y, y1 = pos.y + ay.y * hi.y;
  // A flip or a negative scale reverses the ends, and the comparison below needs them in order.
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  return x0 <= ctx.viewMin.x && x1 >= ctx.viewMax.x && y0 <= ctx.viewMin.y && y1 >= ctx.viewMax.y;
}

void SpriteRenderer::Render(RenderContext& ctx) {
  const Sprite* s = spriteAsset();
  if (!s || color.a <= 0) return;
  Vec2 pos = _pos, ax = _ax, ay = _ay;
  if (!_axesFresh) PlaneAxes(transform(), pos, ax, ay);
  // Used once: the transform may have moved before a later Render that has no WorldBounds call
  // ahead of it.
  _axesFresh = false;
  // The distortion goes first so that the sprite is drawn over the bent picture.
  if (distortionStrength > 0) RenderDistortion(ctx, *s, pos, ax, ay);
  if (dissolveAmount > 0)
    ctx.renderer->DrawSpriteDissolved(ctx, *s, pos, ax, ay, color, flipX, flipY, dissolveAmount, dissolveEdgeColor);
  else
    ctx.renderer->DrawSprite(ctx, *s, pos, ax, ay, color, flipX, flipY);
}

FB_REGISTER_COMPONENT(SpriteRenderer) {
  t.Field("sprite", &SpriteRenderer::sprite);
  t.Field("color", &SpriteRenderer::color);
  t.Field("flipX", &SpriteRenderer::flipX);
  t.Field("flipY", &SpriteRenderer::flipY);
  FB_RENDER_SORTING_FIELDS(SpriteRenderer);
  t.Field("distortionStrength", &SpriteRenderer::distortionStrength);
  t.Field("distortionRadius", &SpriteRenderer::distortionRadius);
  t.Field("dissolveAmount", &SpriteRenderer::dissolveAmount);
  t.Field("dissolveEdgeColor", &SpriteRenderer::dissolveEdgeColor);
}

}  // namespace engine
