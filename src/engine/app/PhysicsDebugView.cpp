// The physics debug view in the window: while PhysicsDebugDraw::enabled is set (F3 flips it), an
// overlay draws both physics worlds (shapes, triggers, joints, contact points) over the cameras'
// picture, through the main camera, under the UI canvas.
//
// Lines are thin solid quads (kLineWidth reference-canvas pixels), circles line loops. Colours
// are chosen to read over the light sky: static shapes green, moving bodies blue (dimmer when
// asleep), triggers yellow, joints orange, contacts red.
//
// FB_PHYSICS_DEBUG=1 in the environment turns the view on at start-up (headless screenshots of
// the view; a player presses F3).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/app/PhysicsDebugView.h"
#include "engine/core/Object.h"
#include "engine/physics/PhysicsBase.h"
#include "engine/physics/PhysicsDebugDraw.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {

constexpr int kOverlayKey = 90;      // after the cameras, before the UI canvas (100)
constexpr float kLineWidth = 1.75f;  // reference-canvas pixels
constexpr int kCircleSegments = 20;

const Color kStatic{0.f, 0.55f, 0.12f, 1};
const Color kDynamic{0.05f, 0.2f, 0.9f, 1};
const Color kSleeping{0.3f, 0.35f, 0.62f, 1};
const Color kKinematic{0.f, 0.45f, 0.7f, 1};
const Color kInactive{0.4f, 0.4f, 0.4f, 1};
const Color kTrigger{1.f, 0.82f, 0.f, 1};
const Color kJoint{1.f, 0.5f, 0.f, 1};
const Color kContact{0.9f, 0.f, 0.f, 1};

enum class Pass { Shapes, Joints, Contacts, Triggers };

// A hinge also draws an angle gauge: a half-unit circle with rays to its angle and limits. The
// ragdoll's parts are smaller than that, so the gauges would hide them; the view keeps the
// anchors and the anchor-to-anchor lines only. The joint lines proper come in one teal.
constexpr float kGaugeRadius = 0.5f;
bool Close(const Color& c, float r, float g, float b) {
  return std::fabs(c.r - r) < 0.02f && std::fabs(c.g - g) < 0.02f && std::fabs(c.b - b) < 0.02f;
}
bool IsJointLine(const Color& c) { return Close(c, 0.5f, 0.8f, 0.8f); }
bool IsHingeGauge(Vec2 a, Vec2 b, const Color& c) {
  return !IsJointLine(c) && std::fabs((b - a).magnitude() - kGaugeRadius) < 1e-3f;
}

// The physics module colours shapes by body state (static, kinematic, awake, asleep, disabled);
// those pale tints vanish against the sky, so each state gets a strong colour of its own.
Color ShapeColour(const Color& c) {
  if (Close(c, 0.5f, 0.9f, 0.5f)) return kStatic;
  if (Close(c, 0.5f, 0.5f, 0.9f)) return kKinematic;
  if (Close(c, 0.6f, 0.6f, 0.6f)) return kSleeping;
  if (Close(c, 0.5f, 0.5f, 0.3f)) return kInactive;
  return kDynamic;
}

const std::array<Vec2, kCircleSegments>& UnitCircle() {
  static const std::array<Vec2, kCircleSegments> pts = [] {
    std::array<Vec2, kCircleSegments> a{};
    for (int i = 0; i < kCircleSegments; ++i) {
      float t = 6.28318530718f * (float)i / (float)kCircleSegments;
      a[(size_t)i] = {std::cos(t), std::sin(t)};
    }
    return a;
  }();
  return pts;
}

// Turns the worlds' world-space lines into solid triangles on the frame's draw list.
class ViewDrawer final : public PhysicsDebugDraw, public physics_detail::GeometrySink {
 public:
  void Begin(Renderer& r, const Camera& cam) {
    _r = &r;
    _proj = cam.projection();
    _canvas = r.canvasRect();
    const Rect& v = cam.rect;
    float x0 = _canvas.x + std::clamp(v.x, 0.f, 1.f) * _canvas.w;
    float x1 = _canvas.x + std::clamp(v.x + v.width, 0.f, 1.f) * _canvas.w;
    float yTop = _canvas.y + (1 - std::clamp(v.y + v.height, 0.f, 1.f)) * _canvas.h;
    float yBot = _canvas.y + (1 - std::clamp(v.y, 0.f, 1.f)) * _canvas.h;
    _clip = {(int)std::lround(x0), (int)std::lround(yTop), (int)std::lround(x1) - (int)std::lround(x0),
             (int)std::lround(yBot) - (int)std::lround(yTop)};
    _half = 0.5f * kLineWidth * r.canvasScale();
    _wu = r.textures().whiteU();
    _wv = r.textures().whiteV();
  }
  bool visible() const { return !_clip.empty() && _proj.orthographicSize > 0; }

  Pass pass = Pass::Shapes;

  // ---- PhysicsDebugDraw
  void Line(Vec2 a, Vec2 b, Color color) override {
    if (pass == Pass::Joints && IsHingeGauge(a, b, color)) return;
    Segment(ToTarget(a), ToTarget(b), Premultiply(Colour(color)));
  }
  void Circle(Vec2 center, float radius, Color color) override {
    if (pass == Pass::Joints && radius > kGaugeRadius - 0.01f) return;
    Loop(center, radius, Premultiply(Colour(color)));
  }

  // ---- GeometrySink: a trigger's outline in its object's local space (as the physics builds it)
  void BeginShape(const Transform& t) {
    _pos = t.position();
    _rot = t.rotation();
    _scale = t.lossyScale();
  }
  void Circle(Vec3 localCenter, float localRadius) override {
    Vec2 c = ToWorld(localCenter);
    Loop(c, localRadius * std::max(std::fabs(_scale.x), std::fabs(_scale.y)), Premultiply(kTrigger));
  }
  void Polygon(const Vec3* pts, int n) override {
    Rgba8 c = Premultiply(kTrigger);
    for (int i = 0; i < n; ++i) Segment(ToTarget(ToWorld(pts[i])), ToTarget(ToWorld(pts[(i + 1) % n])), c);
  }
  void Capsule(Vec3 a, Vec3 b, float r) override {
    Circle(a, r);
    Circle(b, r);
    Vec3 d = b - a;
    float len = std::sqrt(d.x * d.x + d.y * d.y);
    if (len <= 0) return;
    Vec3 side(-d.y / len * r, d.x / len * r, 0);
    Rgba8 c = Premultiply(kTrigger);
    Segment(ToTarget(ToWorld(a + side)), ToTarget(ToWorld(b + side)), c);
    Segment(ToTarget(ToWorld(a - side)), ToTarget(ToWorld(b - side)), c);
  }

 private:
  Color Colour(const Color& given) const {
    switch (pass) {
      case Pass::Shapes: return ShapeColour(given);
      case Pass::Joints: return kJoint;
      case Pass::Contacts: return kContact;
      case Pass::Triggers: return kTrigger;
    }
    return given;
  }
  Vec2 ToWorld(Vec3 local) const {
    Vec3 w = _rot * Vec3::Scale(_scale, local);
    return {_pos.x + w.x, _pos.y + w.y};
  }
  // World point to target pixels (y down) through the camera.
  Vec2 ToTarget(Vec2 w) const {
    Vec3 s = _proj.WorldToScreenPoint({w.x, w.y, 0});
    return {_canvas.x + s.x, _canvas.y + (float)_canvas.h - s.y};
  }
  void Loop(Vec2 center, float radius, Rgba8 c) {
    const auto& unit = UnitCircle();
    Vec2 prev = ToTarget(center + unit[0] * radius);
    for (int i = 1; i <= kCircleSegments; ++i) {
      Vec2 p = ToTarget(center + unit[(size_t)(i % kCircleSegments)] * radius);
      Segment(prev, p, c);
      prev = p;
    }
  }
  // A quad of the line width around a-b, its ends pushed out by half the width so that the
  // corners of outlines close.
  void Segment(Vec2 a, Vec2 b, Rgba8 c) {
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return;
    const float h = _half;
    if (std::max(a.x, b.x) + h < _clip.x || std::min(a.x, b.x) - h > _clip.x + _clip.w ||
        std::max(a.y, b.y) + h < _clip.y || std::min(a.y, b.y) - h > _clip.y + _clip.h)
      return;
    Vec2 d = b - a;
    float len = d.magnitude();
    Vec2 dir = len > 1e-6f ? d / len : Vec2{1, 0};
    Vec2 along = dir * h, across{-dir.y * h, dir.x * h};
    Vec2 p0 = a - along + across, p1 = b + along + across, p2 = b + along - across, p3 = a - along - across;
    DrawList& list = _r->drawList();
    DrawBatch& batch = list.Batch(PrimKind::Triangles, 0, true, _clip);
    const uint32_t base = batch.vertexCount;
    list.vertices.push_back({p0.x, p0.y, c, _wu, _wv});
    list.vertices.push_back({p1.x, p1.y, c, _wu, _wv});
    list.vertices.push_back({p2.x, p2.y, c, _wu, _wv});
    list.vertices.push_back({p3.x, p3.y, c, _wu, _wv});
    const uint32_t idx[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
    list.indices.insert(list.indices.end(), idx, idx + 6);
    batch.vertexCount += 4;
    batch.indexCount += 6;
  }

  Renderer* _r = nullptr;
  CameraProjection _proj;
  IRect _canvas, _clip;
  float _half = 1, _wu = 0, _wv = 0;
  Vec3 _pos, _scale{1, 1, 1};
  Quat _rot;
};

ViewDrawer& Drawer() {
  static ViewDrawer d;
  return d;
}

// The worlds' own picture colours every shape by its body; triggers are drawn again on top in
// their own colour, from the same geometry the physics built them from.
void DrawTriggers(ViewDrawer& d, int world) {
  d.pass = Pass::Triggers;
  Object::ForEachObject(
      [&](GameObject* go) {
        for (size_t i = 0; i < go->componentCount(); ++i) {
          auto* s = dynamic_cast<PhysicsShape*>(go->componentAt(i));
          if (!s || !s->isTrigger || s->_worldKind != world || s->_fixtures.empty() || !s->isActiveAndEnabled())
            continue;
          d.BeginShape(s->transform());
          s->_Geometry(d);
        }
        return true;
      },
      false);
}

void DrawView(Renderer& r) {
  if (!PhysicsDebugDraw::enabled) return;
  Camera* cam = Camera::main();
  if (!cam) return;
  ViewDrawer& d = Drawer();
  d.Begin(r, *cam);
  if (!d.visible()) return;
  for (int world = 0; world < 2; ++world) {
    d.pass = Pass::Shapes;
    PhysicsDebugDraw::DrawWorld(d, world, PhysicsDebugDraw::kShapes);
    DrawTriggers(d, world);
    d.pass = Pass::Joints;
    PhysicsDebugDraw::DrawWorld(d, world, PhysicsDebugDraw::kJoints);
    d.pass = Pass::Contacts;
    PhysicsDebugDraw::DrawWorld(d, world, PhysicsDebugDraw::kContacts);
  }
}

}  // namespace

int InstallPhysicsDebugView(RenderSystem* system) {
  if (!system) return 0;
  return system->AddOverlay(kOverlayKey, [](Renderer& r) { DrawView(r); });
}

void StartPhysicsDebugView() {
  if (const char* v = std::getenv("FB_PHYSICS_DEBUG"); v && std::strcmp(v, "1") == 0) PhysicsDebugDraw::enabled = true;
  InstallPhysicsDebugView(RenderSystem::Current());
}

}  // namespace engine
