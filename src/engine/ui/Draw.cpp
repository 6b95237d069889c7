/*
 * Turns the laid-out node list into renderer calls. Each frame the layout is brought up to date,
 * then the nodes are walked in draw order, setting the mask clip before each graphic draws itself.
 * Images go straight to the renderer where it has a matching call; the other partial fills are
 * built as a polygon in a shared scratch buffer and appended to the draw list as a triangle fan.
 * Texts may first shrink their font size to fit their rectangle.
 */
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/Content.h"
#include "engine/core/FileText.h"
#include "engine/core/Log.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UI.h"

namespace engine {
namespace {

Color Mul(Color a, Color b, float alpha) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a * alpha}; }

// The renderer's clip for canvas drawing, in target pixels (as SetCanvasClip computes it).
IRect TargetClip(const UIDrawContext& ctx) {
  Renderer& r = ctx.renderer;
  if (!ctx.clipped || ctx.clip.width <= 0 || ctx.clip.height <= 0) return r.canvasRect();
  Vec2 a = r.CanvasToTarget({ctx.clip.x, ctx.clip.y});
  Vec2 b = r.CanvasToTarget({ctx.clip.x + ctx.clip.width, ctx.clip.y + ctx.clip.height});
  return {(int)std::lround(a.x), (int)std::lround(a.y), (int)std::lround(b.x - a.x), (int)std::lround(b.y - a.y)};
}

// A polygon, star-shaped around its first point, textured by the sprite stretched over r (or
// solid when s is null).
void DrawPolygon(UIDrawContext& ctx, const Sprite* s, const Rect& r, const std::vector<Vec2>& poly, Color color) {
  if (poly.size() < 3) return;
  Renderer& R = ctx.renderer;
  DrawList& list = R.drawList();
  IRect clip = TargetClip(ctx);
  int page = 0;
  bool solid = true;
  // Solid fills sample the white texel: du and dv stay 0, so every vertex gets that same texture
  // coordinate.
  float ub = R.textures().whiteU(), vb = R.textures().whiteV(), du = 0, dv = 0;
  if (s) {
    float pxPerUnit = r.width * R.canvasScale() / std::max(s->size.x, 1e-4f);
    const SpriteRegion& reg = R.sprites().Region(*s, SpriteLibrary::LevelFor(pxPerUnit));
    if (reg.page < 0) return;
    const TexturePage& pg = R.textures().Page(reg.page);
    page = reg.page;
    solid = false;
    ub = (float)reg.x / (float)pg.width;
    vb = (float)reg.y / (float)pg.height;
    du = (float)reg.w / (float)pg.width;
    dv = (float)reg.h / (float)pg.height;
  }
  Rgba8 c = Premultiply(color);
  DrawBatch& b = list.Batch(PrimKind::Triangles, page, solid, clip);
  // Indices count from the start of the batch, which may already hold vertices from earlier
  // shapes.
  const uint32_t base = b.vertexCount;
  for (const Vec2& p : poly) {
    Vec2 t = R.CanvasToTarget(p);
    // Texture coordinates follow the point's place in r, so a partial fill uncovers the sprite
    // instead of squeezing it.
    float u = ub + (r.width > 0 ? (p.x - r.x) / r.width : 0) * du;
    float v = vb + (r.height > 0 ? (p.y - r.y) / r.height : 0) * dv;
    list.vertices.push_back({t.x, t.y, c, u, v});
  }
  const uint32_t n = (uint32_t)poly.size();
  // Fans out from the first point: five points give (0,1,2), (0,2,3) and (0,3,4), which is the (n
  // - 2) * 3 = 9 indices added below.
  for (uint32_t k = 1; k + 1 < n; ++k) {
    list.indices.push_back(base);
    list.indices.push_back(base + k);
    list.indices.push_back(base + k + 1);
  }
  b.vertexCount += n;
  b.indexCount += (n - 2) * 3;
}

// Largest rectangle of the given proportions centred in r. A 50x50 size in a 200x100 rectangle
// gives k = min(4, 2) = 2, so 100x100 shifted right by 50. Degenerate sizes return r unchanged.
Rect FitAspect(const Rect& r, Vec2 size) {
  if (size.x <= 0 || size.y <= 0 || r.width <= 0 || r.height <= 0) return r;
  float k = std::min(r.width / size.x, r.height / size.y);
  float w = size.x * k, h = size.y * k;
  return {r.x + (r.width - w) * 0.5f, r.y + (r.height - h) * 0.5f, w, h};
}

}  // namespace

void UIDrawContext::SetClip(bool on, const Rect& r) {
  if (on == clipped && (!on || (r.x == clip.x && r.y == clip.y && r.width == clip.width && r.height == clip.height)))
    return;
  clipped = on;
  clip = r;
  // A clip that covers nothing is kept as a one-pixel sliver far off the canvas.
  if (on && (r.width <= 0 || r.height <= 0)) {
    // A clip without area cannot be passed on as it is, because TargetClip reads a zero width or
    // height as no clip and would let everything show.
    clip = {-10, -10, 1, 1};
    renderer.SetCanvasClip(clip);
    return;
  }
  renderer.SetCanvasClip(on ? r : Rect{});
}

void UISystem::LoadArt(Renderer& r) {
  namespace fs = std::filesystem;
  // One sprite stands for the whole set: if it is there, the art is taken as loaded and the folder
  // is not read again.
  if (r.FindSprite("ui/joystick_base")) return;
  fs::path dir = Content::Root() / "ui" / "art";
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    Log::Warning("ui: no widget art at " + dir.string());
    return;
  }
  std::vector<fs::path> files;
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    if (it->path().extension() == ".svg") files.push_back(it->path());
  // Directory iteration has no defined order; sorting makes sprites get added in the same order on
  // every run.
  std::sort(files.begin(), files.end());
  for (auto& f : files) {
    std::string text;
    ReadFileText(f, text);
    r.sprites().AddSvg("ui/" + f.stem().string(), text, f.string());
  }
}

void UISystem::Draw(Renderer& r) {
  if (_warmPending) {
    // A canvas shown for the first time: every text under it, shown or not yet, gets its font
    // sizes and glyphs now rather than in the frame it first appears.
    _warmPending = false;
    for (auto& ref : _canvases) {
      Canvas* c = ref.get();
      if (!c || c->_warmed) continue;
      c->_warmed = true;
      for (Text* t : c->gameObject()->GetComponentsInChildren<Text>(true)) {
        TextStyle st;
        st.size = t->fontSize;
        st.outline = t->outline;
        r.WarmText(t->font, t->text, st);
      }
    }
  }
  Layout();
  UIDrawContext ctx{r, {}, false, _scratch};
  // Matches the context's initial unclipped state. SetClip skips calls that change nothing, so the
  // context and the renderer must agree from the start.
  r.SetCanvasClip({});
  for (const UINode& n : _nodes) {
    if (!n.graphic || n.alpha <= 0.001f) continue;
    // Under a mask, what lies wholly outside it is skipped (the rows of a long list).
    if (n.clipped && (n.rect.x >= n.clip.x + n.clip.width || n.rect.x + n.rect.width <= n.clip.x ||
                      n.rect.y >= n.clip.y + n.clip.height || n.rect.y + n.rect.height <= n.clip.y))
      continue;
    ctx.SetClip(n.clipped, n.clip);
    n.graphic->Draw(ctx, n);
  }
  ctx.SetClip(false, {});
}

// ------------------------------------------------------------------ fill geometry

void FillPolygon(const Rect& r, FillMethod method, int origin, bool clockwise, float amount, std::vector<Vec2>& out) {
  out.clear();
  if (!(amount > 0)) return;  // also NaN
  amount = std::min(amount, 1.f);
  if (r.width <= 0 || r.height <= 0) return;
  const float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
  auto box = [&](float a, float b, float c, float d) {
    out.push_back({a, b});
    out.push_back({c, b});
    out.push_back({c, d});
    out.push_back({a, d});
  };
  switch (method) {
    case FillMethod::Horizontal:
      if (origin == 1) box(x1 - r.width * amount, y0, x1, y1);
      else box(x0, y0, x0 + r.width * amount, y1);
      return;
    case FillMethod::Vertical:
      if (origin == 1) box(x0, y0, x1, y0 + r.height * amount);
      else box(x0, y1 - r.height * amount, x1, y1);
      return;
    case FillMethod::Radial360: break;
  }
  // A full turn would start and end on the same edge point, so the plain rectangle replaces it.
  if (amount >= 1) {
    box(x0, y0, x1, y1);
    return;
  }
  // Angles on the canvas (y down, so increasing angles turn clockwise), swept uniformly in the
  // rectangle's normalised square.
  constexpr float kDeg = Mathf::Deg2Rad;
  static constexpr float kStart[4] = {90, 0, 270, 180};  // bottom, right, top, left
  const float start = kStart[std::clamp(origin, 0, 3)];
  const float sweep = 360.f * amount * (clockwise ? 1.f : -1.f);
  const Vec2 c{(x0 + x1) * 0.5f, (y0 + y1) * 0.5f};
  const Vec2 half{r.width * 0.5f, r.height * 0.5f};
  auto edge = [&](float deg) {
    float dx = std::cos(deg * kDeg), dy = std::sin(deg * kDeg);
    // Dividing by the larger component pushes the direction out to the border of the unit square,
    // which is then stretched to the rectangle: 45 degrees becomes (1, 1), exactly a corner.
    float m = std::max(std::fabs(dx), std::fabs(dy));
    return Vec2{c.x + dx / m * half.x, c.y + dy / m * half.y};
  };
  // The centre must come first, since DrawPolygon fans its triangles around the first point.
  out.push_back(c);
  out.push_back(edge(start));
  // Corners sit at 45 + 90k degrees; walk them in the sweep's direction.
  const float end = start + sweep;
  if (clockwise) {
    // First corner strictly past the start. From 0 degrees with a quarter fill, k = floor(-0.5) +
    // 1 = 0, so the corner at 45 is added and 135 lies beyond the end at 90.
    float k = std::floor((start - 45.f) / 90.f) + 1;
    for (float a = 45.f + 90.f * k; a < end; a += 90.f)
      if (a > start) out.push_back(edge(a));
  } else {
    // Mirror of the clockwise case: from 90 degrees down to 0, k = ceil(0.5) - 1 = 0 gives the
    // corner at 45, and -45 is past the end.
    float k = std::ceil((start - 45.f) / 90.f) - 1;
    for (float a = 45.f + 90.f * k; a > end; a -= 90.f)
      if (a < start) out.push_back(edge(a));
  }
  out.push_back(edge(end));
}

// ------------------------------------------------------------------ graphics

void Image::SetFillAmount(float v) { fillAmount = std::isnan(v) ? 0.f : Mathf::Clamp01(v); }

// Clamps again on reading, so a fillAmount that did not come through SetFillAmount still yields 0
// to 1, with NaN as 0.
float Image::EffectiveFill() const { return std::isnan(fillAmount) ? 0.f : Mathf::Clamp01(fillAmount); }

void Image::Draw(UIDrawContext& ctx, const UINode& node) {
  Rect r = node.rect;
  if (r.width <= 0 || r.height <= 0) return;
  Color c = Mul(color, tint(), node.alpha);
  if (c.a <= 0.001f) return;
  Renderer& R = ctx.renderer;
  const Sprite* s = nullptr;
  if (!sprite.empty()) {
    s = R.FindSprite(sprite);
    // Warns once per image rather than every frame. With s still null, drawing carries on in the
    // solid colour.
    if (!s && !_warned) {
      _warned = true;
      Log::Warning("ui: " + gameObject()->Path() + ": no sprite named \"" + sprite + "\"");
    }
  }
  if (s && preserveAspect && imageType != ImageType::Sliced) r = FitAspect(r, s->size);
  if (imageType == ImageType::Filled) {
    float amount = EffectiveFill();
    if (amount <= 0) return;
    if (s && amount >= 1) {
      R.DrawImage(s, r, c);
      return;
    }
    // A left-to-right fill needs no polygon because DrawImage takes the amount itself.
    if (s && fillMethod == FillMethod::Horizontal && fillOrigin == 0) {
      R.DrawImage(s, r, c, amount);
      return;
    }
    FillPolygon(r, fillMethod, fillOrigin, fillClockwise, amount, ctx.scratch);
    DrawPolygon(ctx, s, r, ctx.scratch, c);
    return;
  }
  if (!s) {
    R.DrawRect(r, c);
    return;
  }
  if (imageType == ImageType::Sliced) {
    // Borders scale with the object (a pressed button's corners shrink with it).
    R.DrawNineSlice(s, r, c, border > 0 ? border * std::fabs(node.scale.y) : 0);
  } else {
    R.DrawImage(s, r, c);
  }
}

void Text::Draw(UIDrawContext& ctx, const UINode& node) {
  if (text.empty()) return;
  const Rect& r = node.rect;
  const float k = std::fabs(node.scale.y);
  TextStyle st;
  st.size = fontSize;
  st.scale = k;
  st.color = Mul(color, tint(), node.alpha);
  if (st.color.a <= 0.001f) return;
  st.anchor = alignment;
  st.outline = outline;
  // White leaves the outline's own colour alone; only the text's alpha and the node's alpha fade
  // it, so it disappears along with the text. The shadow works the same way.
  st.outlineColor = Mul(outlineColor, Color::white(), color.a * node.alpha);
  st.shadowOffset = shadowOffset * k;
  st.shadowColor = Mul(shadowColor, Color::white(), color.a * node.alpha);
  st.wrap = wrap;
  st.lineSpacing = lineSpacing;
  Renderer& R = ctx.renderer;
  if (bestFit && r.width > 0 && r.height > 0) {
    const float minSize = std::max(1.f, minFontSize);
    // At most four measuring passes, ending early once the text fits or reaches the minimum size.
    // Text that still overflows after that is drawn anyway.
    for (int i = 0; i < 4 && st.size > minSize; ++i) {
      Vec2 m = R.MeasureText(font, text, st, wrap ? r.width : 0);
      if (m.x <= r.width + 0.5f && m.y <= r.height + 0.5f) break;
      float f = std::min(m.x > 0 ? r.width / m.x : 1.f, m.y > 0 ? r.height / m.y : 1.f);
      // Wrapped text breaks into different lines at each size, so the ratio is only an estimate
      // and each step shrinks by at least 8 percent.
      f = wrap ? std::min(f, 0.92f) : f;
      // The 0.98 cap and the rounding down guarantee progress: at size 40, a ratio of 0.99 still
      // gives 39, and text twice too wide without wrapping gives 20.
      st.size = std::max(minSize, std::floor(st.size * std::min(f, 0.98f)));
      // Keeps the outline in proportion, always from the original values so that passes do not
      // compound: an outline of 2 at size 40 becomes 1 at size 20.
      st.outline = outline * (st.size / fontSize);
    }
  }
  R.DrawText(font, text, r, st);
}

}  // namespace engine
