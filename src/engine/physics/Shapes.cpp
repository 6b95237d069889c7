/*
 * Feeds collider components into the physics worlds as plain outlines. Enabling or refreshing a
 * shape only queues it; the world later builds it by calling _Geometry, which hands circles,
 * polygons and capsules in object-local coordinates to a sink. Disabling removes the fixtures at
 * once, while destroying a shape also makes the world drop its remaining pointers to it. Concave
 * outlines, and those with more than eight points, are cut into triangles on the way.
 */
#include <cmath>

#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/World.h"

namespace engine {

using namespace physics_detail;

// ---------------------------------------------------------------- PhysicsShape

PhysicsShape::~PhysicsShape() {
  // At program exit a shape can outlive the worlds, and then there is nothing left to detach from.
  if (!WorldsAlive()) return;
  if (_attached || _staticBody || _pending || !_ignored.empty()) {
    _W().DestroyFixtures(this);
    _W().Forget(this);
  }
}

void PhysicsShape::OnEnable() {
  // Called for its side effects: it creates the Box2D world, or replaces an emptied one, before
  // the shape is queued for it.
  _W().Get();
  _W().QueueShape(this);
}

void PhysicsShape::OnDisable() {
  if (WorldsAlive()) _W().DestroyFixtures(this);
}

void PhysicsShape::OnDestroy() {
  if (!WorldsAlive()) return;
  _W().DestroyFixtures(this);
  _W().Forget(this);
}

void PhysicsShape::Refresh() {
  if (isActiveAndEnabled()) _W().QueueShape(this);
}

// An unbuilt shape finds the nearest body upwards, its own object included. Unlike the body
// BuildShape accepts, this one may be disabled or have no Box2D body yet.
PhysicsBody* PhysicsShape::_AttachedBody() const {
  if (_attached) return _attached;
  for (GameObject* g = gameObject(); g; g = g->parentObject())
    for (size_t i = 0; i < g->componentCount(); ++i)
      if (auto* b = dynamic_cast<PhysicsBody*>(g->componentAt(i)); b && b->_worldKind == _worldKind && !b->IsDestroyed())
        return b;
  return nullptr;
}

bool PhysicsShape::_Bounds(Vec2& mn, Vec2& mx) const {
  // Builds queued shapes first, so bounds asked for right after enabling already see the fixtures.
  // With no fixtures the result is false and mn and mx stay unset.
  _W().Flush(true);
  bool any = false;
  for (auto* f : _fixtures) {
    const b2Shape* shape = f->GetShape();
    for (int c = 0; c < shape->GetChildCount(); ++c) {
      b2AABB box;
      shape->ComputeAABB(&box, f->GetBody()->GetTransform(), c);
      if (!any) {
        mn = V(box.lowerBound);
        mx = V(box.upperBound);
        any = true;
      } else {
        mn = {std::min(mn.x, box.lowerBound.x), std::min(mn.y, box.lowerBound.y)};
        mx = {std::max(mx.x, box.upperBound.x), std::max(mx.y, box.upperBound.y)};
      }
    }
  }
  return any;
}

// ---------------------------------------------------------------- main-world colliders

Rigidbody* Collider::attachedRigidbody() const { return static_cast<Rigidbody*>(_AttachedBody()); }

Collider::Bounds Collider::bounds() const {
  Vec2 mn, mx;
  Vec3 p = transform().position();
  if (!_Bounds(mn, mx)) return {p, p};
  return {Vec3(mn.x, mn.y, p.z), Vec3(mx.x, mx.y, p.z)};
}

namespace {
// Negative sizes count as positive: centre (1, 0) with size (-2, 4) gives x from 0 to 2 and y from
// -2 to 2, counter-clockwise.
void Box(GeometrySink& sink, Vec2 c, Vec2 size) {
  float hx = std::fabs(size.x) * 0.5f, hy = std::fabs(size.y) * 0.5f;
  Vec3 pts[4] = {{c.x - hx, c.y - hy, 0}, {c.x + hx, c.y - hy, 0}, {c.x + hx, c.y + hy, 0}, {c.x - hx, c.y + hy, 0}};
  sink.Polygon(pts, 4);
}

float Cross(Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
  float d1 = Cross(a, b, p), d2 = Cross(b, c, p), d3 = Cross(c, a, p);
  return d1 >= 0 && d2 >= 0 && d3 >= 0;
}

// Convex outlines of up to 8 points go in whole; anything else is cut into triangles (ears).
void PolygonGeometry(GeometrySink& sink, const std::vector<Vec2>& points, Vec2 offset, const GameObject* go) {
  size_t n = points.size();
  if (n < 3) {
    Log::Warning("PolygonCollider on '" + go->Path() + "' has fewer than 3 points; no shape");
    return;
  }
  std::vector<Vec2> pts(n);
  for (size_t i = 0; i < n; ++i) pts[i] = points[i] + offset;
  float area = 0;
  for (size_t i = 0; i < n; ++i) area += pts[i].x * pts[(i + 1) % n].y - pts[(i + 1) % n].x * pts[i].y;
  // A negative shoelace sum means clockwise. The corner tests below, InTriangle included, need
  // counter-clockwise order.
  if (area < 0) std::reverse(pts.begin(), pts.end());
  bool convex = true;
  for (size_t i = 0; i < n && convex; ++i)
    if (Cross(pts[i], pts[(i + 1) % n], pts[(i + 2) % n]) < 0) convex = false;
  if (convex && n <= 8) {
    Vec3 v[8];
    for (size_t i = 0; i < n; ++i) v[i] = Vec3(pts[i]);
    sink.Polygon(v, (int)n);
    return;
  }
  std::vector<size_t> idx(n);
  for (size_t i = 0; i < n; ++i) idx[i] = i;
  size_t guard = 0;
  // Each pass cuts off one corner or leaves the loop. A concave outline of 5 points gives two ears
  // and the last triangle.
  while (idx.size() > 3 && guard++ < n * n) {
    bool cut = false;
    for (size_t i = 0; i < idx.size(); ++i) {
      size_t ia = idx[(i + idx.size() - 1) % idx.size()], ib = idx[i], ic = idx[(i + 1) % idx.size()];
      Vec2 a = pts[ia], b = pts[ib], c = pts[ic];
      if (Cross(a, b, c) <= 0) continue;
      bool inside = false;
      // Another corner inside the triangle means that the cut from a to c would cross the outline.
      for (size_t k : idx)
        if (k != ia && k != ib && k != ic && InTriangle(pts[k], a, b, c)) {
          inside = true;
          break;
        }
      if (inside) continue;
      Vec3 tri[3] = {Vec3(a), Vec3(b), Vec3(c)};
      sink.Polygon(tri, 3);
      idx.erase(idx.begin() + (long)i);
      cut = true;
      break;
    }
    if (!cut) break;
  }
  if (idx.size() == 3) {
    Vec3 tri[3] = {Vec3(pts[idx[0]]), Vec3(pts[idx[1]]), Vec3(pts[idx[2]])};
    sink.Polygon(tri, 3);
  } else if (idx.size() > 3) {
    Log::Warning("PolygonCollider on '" + go->Path() + "' has a self-crossing outline; part of it has no shape");
  }
}
}  // namespace

void BoxCollider::_Geometry(GeometrySink& sink) const { Box(sink, center.xy(), size.xy()); }

void SphereCollider::_Geometry(GeometrySink& sink) const { sink.Circle(center, std::fabs(radius)); }

void CapsuleCollider::_Geometry(GeometrySink& sink) const {
  float r = std::fabs(radius);
  // Height includes the round ends: height 2 and radius 0.5 put the end centres 0.5 either side of
  // the centre. A capsule no longer than its width, or one lying along z, is a disc.
  float half = std::fabs(height) * 0.5f - r;
  if (direction == 2 || half <= 0) {
    sink.Circle(center, r);
    return;
  }
  Vec3 axis = direction == 0 ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
  sink.Capsule(center + axis * half, center - axis * half, r);
}

void PolygonCollider::_Geometry(GeometrySink& sink) const { PolygonGeometry(sink, points, offset, gameObject()); }

// ---------------------------------------------------------------- 2D colliders

Rigidbody2D* Collider2D::attachedRigidbody() const { return static_cast<Rigidbody2D*>(_AttachedBody()); }

void BoxCollider2D::_Geometry(GeometrySink& sink) const { Box(sink, offset, size); }

void CircleCollider2D::_Geometry(GeometrySink& sink) const { sink.Circle(Vec3(offset), std::fabs(radius)); }

}  // namespace engine
