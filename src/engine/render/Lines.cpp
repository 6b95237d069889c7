/*
 * Turns lines and trails into flat coloured strips in the frame's draw list. A line reads the
 * points it was given, while a trail samples its object's position in LateUpdate into a ring
 * buffer and drops points by age. Both pass a callback to one strip builder, which asks it for the
 * position, half width and colour at an index, works out the joins in world space and converts the
 * result to target pixels. The trail's buffer must be allocated before a point is pushed, which
 * Awake or OnEnable sees to.
 */
#include "engine/render/Lines.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/render/Renderer.h"

namespace engine {
namespace {

// A strip through points with per-point half widths and colours, mitred joins (limited).
template <class PointFn>
void EmitStrip(RenderContext& ctx, int n, bool loop, PointFn&& at) {
  if (n < 2) return;
  TextureStore& tx = ctx.renderer->textures();
  const float wu = tx.whiteU(), wv = tx.whiteV();
  DrawList& list = *ctx.list;
  // Strips with the same clip can share a batch. Indices count from the batch's first vertex, so
  // base is the number of vertices already in it.
  DrawBatch& b = list.Batch(PrimKind::Triangles, 0, true, ctx.clip);
  uint32_t base = b.vertexCount;
  // A loop emits its first point again to close the strip: 4 points give 5 vertex pairs and 4
  // segments.
  int count = loop ? n + 1 : n;
  for (int k = 0; k < count; ++k) {
    int i = k % n;
    Vec2 p;
    float halfW;
    Color c;
    at(i, p, halfW, c);
    Vec2 prev, next;
    float dw;
    Color dc;
    // Both copies of a loop's first point get the same neighbours, the last and the second point,
    // so the closing join matches. The ends of an open strip have one neighbour, with -1 for the
    // other.
    int ip = k > 0 ? (k - 1) % n : (loop ? n - 1 : -1);
    int in = k + 1 < count ? (k + 1) % n : (loop ? 1 % n : -1);
    Vec2 dir;
    if (ip >= 0) {
      at(ip, prev, dw, dc);
      dir += (p - prev).normalized();
    }
    if (in >= 0) {
      at(in, next, dw, dc);
      dir += (next - p).normalized();
    }
    dir = dir.normalized();
    // Directions that cancel out, as where the line turns straight back, leave no bisector, so a
    // fixed one stands in to keep the strip's width from collapsing.
    if (dir.sqrMagnitude() == 0) dir = {1, 0};
    Vec2 nrm{-dir.y, dir.x};
    // Mitre: widen the join so segments keep their width, up to twice.
    float miter = 1;
    if (ip >= 0 && in >= 0) {
      // d is the cosine of half the turn. A right-angle turn gives 0.71 and widens the join 1.41
      // times; from a turn of 120 degrees on, the factor stays at 2 so that sharp corners do not
      // grow long spikes.
      Vec2 seg = (p - prev).normalized();
      float d = std::fabs(Vec2::Dot(Vec2{-seg.y, seg.x}, nrm));
      miter = d > 0.5f ? 1.f / d : 2.f;
    }
    Vec2 off = nrm * (halfW * miter);
    Vec2 a = ctx.ToTarget(p + off), bb = ctx.ToTarget(p - off);
    Rgba8 col = Premultiply(c);
    list.vertices.push_back({a.x, a.y, col, wu, wv});
    list.vertices.push_back({bb.x, bb.y, col, wu, wv});
  }
  for (int k = 0; k + 1 < count; ++k) {
    uint32_t i0 = base + (uint32_t)k * 2;
    // Vertices i0 and i0 + 1 are the two sides at one point, i0 + 2 and i0 + 3 those at the next;
    // two triangles fill the quad between them.
    for (uint32_t d : {0u, 1u, 3u, 0u, 3u, 2u}) list.indices.push_back(i0 + d);
  }
  b.vertexCount += (uint32_t)count * 2;
  b.indexCount += (uint32_t)(count - 1) * 6;
}

}  // namespace

// ------------------------------------------------------------------ LineRenderer

Vec2 LineRenderer::WorldPoint(size_t i) const {
  Vec3 p = positions[i];
  return useWorldSpace ? p.xy() : transform().TransformPoint(p).xy();
}

bool LineRenderer::WorldBounds(Vec2& mn, Vec2& mx) {
  if (positions.size() < 2) return false;
  mn = mx = WorldPoint(0);
  for (size_t i = 1; i < positions.size(); ++i) {
    Vec2 p = WorldPoint(i);
    mn = {std::min(mn.x, p.x), std::min(mn.y, p.y)};
    mx = {std::max(mx.x, p.x), std::max(mx.y, p.y)};
  }
  // The margin is the full width, not half of it, because a mitre can double the half width.
  float w = std::max(startWidth, endWidth) * widthMultiplier;
  mn -= Vec2{w, w};
  mx += Vec2{w, w};
  return true;
}

void LineRenderer::Render(RenderContext& ctx) {
  int n = (int)positions.size();
  // An open line of 5 points gets t = 0, 0.25, 0.5, 0.75, 1. A loop divides by n instead, and its
  // closing copy has index 0, so it ends on the start width and colour. The minimum of 1 avoids
  // dividing by zero.
  float last = (float)std::max(1, loop ? n : n - 1);
  EmitStrip(ctx, n, loop, [&](int i, Vec2& p, float& hw, Color& c) {
    float t = i / last;
    p = WorldPoint((size_t)i);
    hw = Mathf::Lerp(startWidth, endWidth, t) * widthMultiplier * 0.5f;
    c = Color::Lerp(startColor, endColor, t);
  });
}

// ------------------------------------------------------------------ TrailRenderer

void TrailRenderer::Awake() { _points.resize(kCapacity); }

void TrailRenderer::OnEnable() {
  RenderComponent::OnEnable();
  // Ring indices wrap at kCapacity, so the buffer must have exactly that size before LateUpdate
  // can push.
  if (_points.empty()) _points.resize(kCapacity);
}

void TrailRenderer::Clear() {
  _head = 0;
  _count = 0;
}

void TrailRenderer::Push(Vec2 p, double t) {
  if (_count == kCapacity) {  // drop the oldest
    _head = (_head + 1) % kCapacity;
    --_count;
  }
  // The slot after the newest point, wrapped: with _head 250 and _count 10 the next point goes to
  // slot 4.
  _points[(size_t)((_head + _count) % kCapacity)] = {p, t};
  ++_count;
}

void TrailRenderer::LateUpdate() {
  double now = Time::time;
  // Points are stored in time order, so expiry can stop at the first one young enough. It runs
  // before the emitting test, so a trail that has stopped emitting still fades away.
  while (_count > 0 && now - At(0).t > time) {
    _head = (_head + 1) % kCapacity;
    --_count;
  }
  if (!emitting) return;
  Vec2 p = transform().position().xy();
  if (_count == 0 || Vec2::Distance(At(_count - 1).p, p) >= minVertexDistance) Push(p, now);
}

float TrailRenderer::WidthAt(float age01) const {
  if (widthCurve.empty()) return widthMultiplier;
  if (widthCurve.size() == 1) return widthCurve[0] * widthMultiplier;
  // With the curve {1, 0.5, 0}, age 0.75 gives f = 1.5 and a value of 0.25, halfway between the
  // last two entries. Capping i keeps i + 1 in range at age 1.
  float f = Mathf::Clamp01(age01) * (float)(widthCurve.size() - 1);
  size_t i = std::min((size_t)f, widthCurve.size() - 2);
  return Mathf::Lerp(widthCurve[i], widthCurve[i + 1], f - (float)i) * widthMultiplier;
}

bool TrailRenderer::WorldBounds(Vec2& mn, Vec2& mx) {
  if (_count < 1) return false;
  // The object's own position counts too, since Render can extend the strip to it beyond the last
  // stored point.
  Vec2 head = transform().position().xy();
  mn = mx = head;
  for (int i = 0; i < _count; ++i) {
    Vec2 p = At(i).p;
    mn = {std::min(mn.x, p.x), std::min(mn.y, p.y)};
    mx = {std::max(mx.x, p.x), std::max(mx.y, p.y)};
  }
  float w = widthMultiplier * 2;
  mn -= Vec2{w, w};
  mx += Vec2{w, w};
  return true;
}

void TrailRenderer::Render(RenderContext& ctx) {
  if (_count < 1 || time <= 0) return;
  double now = Time::time;
  Vec2 head = transform().position().xy();
  // The object is usually ahead of the newest stored point, so a live end point closes that gap.
  // It is left out when the two nearly coincide, which would give a segment without a direction.
  bool withHead = emitting && Vec2::Distance(At(_count - 1).p, head) > 1e-4f;
  int n = _count + (withHead ? 1 : 0);
  EmitStrip(ctx, n, false, [&](int i, Vec2& p, float& hw, Color& c) {
    // i = 0 is the oldest point.
    double t = i < _count ? At(i).t : now;
    p = i < _count ? At(i).p : head;
    // Age runs from 0 at the object to 1 at expiry: a point 0.2 s old with a time of 0.5 has age
    // 0.4. The early return for time <= 0 protects this division.
    float age = (float)((now - t) / time);
    hw = WidthAt(age) * 0.5f;
    c = Color::Lerp(startColor, endColor, age);
  });
}

FB_REGISTER_COMPONENT(LineRenderer) {
  t.Field("positions", &LineRenderer::positions);
  t.Field("useWorldSpace", &LineRenderer::useWorldSpace);
  t.Field("loop", &LineRenderer::loop);
  t.Field("startWidth", &LineRenderer::startWidth);
  t.Field("endWidth", &LineRenderer::endWidth);
  t.Field("widthMultiplier", &LineRenderer::widthMultiplier);
  t.Field("startColor", &LineRenderer::startColor);
  t.Field("endColor", &LineRenderer::endColor);
  FB_RENDER_SORTING_FIELDS(LineRenderer);
}

// The ring buffer and its counters are not registered, as they are state gathered while running.
FB_REGISTER_COMPONENT(TrailRenderer) {
  t.Field("time", &TrailRenderer::time);
  t.Field("minVertexDistance", &TrailRenderer::minVertexDistance);
  t.Field("widthMultiplier", &TrailRenderer::widthMultiplier);
  t.Field("widthCurve", &TrailRenderer::widthCurve);
  t.Field("startColor", &TrailRenderer::startColor);
  t.Field("endColor", &TrailRenderer::endColor);
  t.Field("emitting", &TrailRenderer::emitting);
  FB_RENDER_SORTING_FIELDS(TrailRenderer);
}

}  // namespace engine
