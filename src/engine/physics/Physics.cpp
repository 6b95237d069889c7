/*
 * Answers the static calls of the 3D and 2D physics: rays, ignored pairs and layers, settings, and
 * the debug view. Both fronts share the same helpers and differ in the world they pass, 0 for
 * Physics and 1 for Physics2D. A change to what may collide is written to the layer masks, ignore
 * lists or groups first, and then the world is told to filter again. The debug view lets Box2D
 * draw through an adapter and adds capsule outlines and contacts itself.
 */
#include "engine/physics/Physics.h"

#include <cmath>

#include "engine/physics/Physics2D.h"
#include "engine/physics/PhysicsDebugDraw.h"
#include "engine/physics/World.h"

namespace engine {

using namespace physics_detail;

Vec3 Physics::gravity{0, -9.81f, 0};
int Physics::velocityIterations = 8;
int Physics::positionIterations = 3;
Vec2 Physics2D::gravity{0, -9.81f};
int Physics2D::velocityIterations = 8;
int Physics2D::positionIterations = 3;
bool PhysicsDebugDraw::enabled = false;

// Gives the body's transform if the collider belongs to one, which may be a parent of the object
// hit, or else the collider's own.
Transform* RaycastHit::transform() const {
  if (!collider) return nullptr;
  Rigidbody* rb = collider->attachedRigidbody();
  return rb ? &rb->gameObject()->transform : &collider->gameObject()->transform;
}

namespace {
// Layers are bit positions in a 32-bit mask; a shift by any other number would be undefined.
bool ValidLayer(int l) { return l >= 0 && l < 32; }

// The rule is kept in both directions, so either layer's mask gives the same answer. Ignoring 3
// and 5 clears bit 5 in the mask of layer 3 and bit 3 in the mask of layer 5.
void SetLayerPair(World& w, int a, int b, bool ignore) {
  if (!ValidLayer(a) || !ValidLayer(b)) return;
  auto set = [&](int x, int y) {
    if (ignore)
      w.layerMask[x] &= ~(1u << y);
    else
      w.layerMask[x] |= 1u << y;
  };
  set(a, b);
  set(b, a);
  w.RefilterAll();
}

void SetIgnorePair(World& w, PhysicsShape* a, PhysicsShape* b, bool ignore) {
  if (!a || !b || a == b) return;
  auto has = [](PhysicsShape* x, PhysicsShape* y) {
    return std::find(x->_ignored.begin(), x->_ignored.end(), y) != x->_ignored.end();
  };
  // Nothing to change. This also keeps a shape from being listed twice.
  if (ignore == has(a, b)) return;
  if (ignore) {
    // Each shape lists the other, so a lookup from either side is enough; both lists must change
    // together.
    a->_ignored.push_back(b);
    b->_ignored.push_back(a);
  } else {
    a->_ignored.erase(std::remove(a->_ignored.begin(), a->_ignored.end(), b), a->_ignored.end());
    b->_ignored.erase(std::remove(b->_ignored.begin(), b->_ignored.end(), a), b->_ignored.end());
  }
  // Comes after the lists have changed, as filtering again before that would still find the old
  // rule.
  w.Refilter(a);
  w.Refilter(b);
  w.FindNewContacts();
}
}  // namespace

// The ray runs in the XY plane and the depth of the direction is dropped. The hit is reset first,
// so after a miss it holds no collider from an earlier call.
bool Physics::Raycast(Vec3 origin, Vec3 direction, float maxDistance, int layerMask, RaycastHit& hit) {
  hit = RaycastHit{};
  b2Fixture* f = nullptr;
  Vec2 p, n;
  float d = 0;
  if (!GetWorld(0).Raycast(origin.xy(), direction.xy(), maxDistance, layerMask, f, p, n, d)) return false;
  // The cast relies on world 0 holding only shapes of the 3D kind, just as Physics2D::Raycast
  // relies on world 1.
  hit.collider = static_cast<Collider*>(ShapeOf(f));
  // The plane has no depth, so the point takes that of the ray's origin.
  hit.point = Vec3(p.x, p.y, origin.z);
  hit.normal = Vec3(n);
  hit.distance = d;
  return true;
}

bool Physics::Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, int layerMask) {
  return Raycast(origin, direction, maxDistance, layerMask, hit);
}

bool Physics::Raycast(Vec3 origin, Vec3 direction, float maxDistance, int layerMask) {
  RaycastHit hit;
  return Raycast(origin, direction, maxDistance, layerMask, hit);
}

void Physics::IgnoreCollision(Collider* a, Collider* b, bool ignore) { SetIgnorePair(GetWorld(0), a, b, ignore); }
bool Physics::GetIgnoreCollision(const Collider* a, const Collider* b) {
  return a && b && std::find(a->_ignored.begin(), a->_ignored.end(), b) != a->_ignored.end();
}
void Physics::IgnoreCollisionsWithin(Transform* root, bool ignore) {
  if (!root) return;
  static int nextGroup = 0;
  // Each ignoring call takes a new number, so two trees never share a group by chance. A collider
  // holds one number: a later call on a tree that contains it replaces the earlier one, and ignore
  // = false sets it back to 0, whichever call had set it.
  int group = ignore ? ++nextGroup : 0;
  World& w = GetWorld(0);
  std::vector<Collider*> shapes;
  root->gameObject()->GetComponentsInChildren<Collider>(shapes, true);
  for (Collider* c : shapes) {
    c->_group = group;
    w.Refilter(c);
  }
  w.FindNewContacts();
}
// Group 0 means no group, so two colliders that were never grouped do not count as ignoring each
// other. Pairs set through IgnoreCollision are not reported here.
bool Physics::GetIgnoreCollisionsWithin(const Collider* a, const Collider* b) {
  return a && b && a->_group != 0 && a->_group == b->_group;
}
void Physics::IgnoreLayerCollision(int a, int b, bool ignore) { SetLayerPair(GetWorld(0), a, b, ignore); }
bool Physics::GetIgnoreLayerCollision(int a, int b) {
  if (!ValidLayer(a) || !ValidLayer(b)) return false;
  // A set bit means that the layers collide, hence the negation. Looking at one direction is
  // enough, as SetLayerPair writes both.
  return !((GetWorld(0).layerMask[a] >> b) & 1u);
}
void Physics::SyncTransforms() { GetWorld(0).Flush(); }
void Physics::ResetSettings() {
  gravity = {0, -9.81f, 0};
  GetWorld(0).ResetSettings();
}
int Physics::activeBodyCount() { return (int)GetWorld(0).active.size(); }

RaycastHit2D Physics2D::Raycast(Vec2 origin, Vec2 direction, float distance, int layerMask) {
  RaycastHit2D hit;
  b2Fixture* f = nullptr;
  Vec2 p, n;
  float d = 0;
  if (!GetWorld(1).Raycast(origin, direction, distance, layerMask, f, p, n, d)) return hit;
  hit.collider = static_cast<Collider2D*>(ShapeOf(f));
  hit.point = p;
  hit.normal = n;
  hit.distance = d;
  // The part of the ray covered before the hit: 3 of 12 gives 0.25. An endless ray has no such
  // part and reports 0.
  hit.fraction = std::isfinite(distance) && distance > 0 ? d / distance : 0.f;
  return hit;
}
void Physics2D::IgnoreCollision(Collider2D* a, Collider2D* b, bool ignore) { SetIgnorePair(GetWorld(1), a, b, ignore); }
bool Physics2D::GetIgnoreCollision(const Collider2D* a, const Collider2D* b) {
  return a && b && std::find(a->_ignored.begin(), a->_ignored.end(), b) != a->_ignored.end();
}
void Physics2D::IgnoreLayerCollision(int a, int b, bool ignore) { SetLayerPair(GetWorld(1), a, b, ignore); }
bool Physics2D::GetIgnoreLayerCollision(int a, int b) {
  if (!ValidLayer(a) || !ValidLayer(b)) return false;
  return !((GetWorld(1).layerMask[a] >> b) & 1u);
}
void Physics2D::ResetSettings() {
  gravity = {0, -9.81f};
  GetWorld(1).ResetSettings();
}

// ---------------------------------------------------------------- debug view

namespace {
class DrawAdapter final : public b2Draw {
 public:
  explicit DrawAdapter(PhysicsDebugDraw& d) : _d(d) {}
  static Color C(const b2Color& c) { return {c.r, c.g, c.b, c.a}; }
  void DrawPolygon(const b2Vec2* v, int32 n, const b2Color& c) override {
    // The remainder closes the outline: with four corners the last edge runs from corner 3 to
    // corner 0.
    for (int i = 0; i < n; ++i) _d.Line(V(v[i]), V(v[(i + 1) % n]), C(c));
  }
  // Solid shapes are drawn as outlines too, as the adapter draws with lines and circles alone.
  void DrawSolidPolygon(const b2Vec2* v, int32 n, const b2Color& c) override { DrawPolygon(v, n, c); }
  void DrawCircle(const b2Vec2& center, float r, const b2Color& c) override { _d.Circle(V(center), r, C(c)); }
  void DrawSolidCircle(const b2Vec2& center, float r, const b2Vec2& axis, const b2Color& c) override {
    _d.Circle(V(center), r, C(c));
    // The spoke along the body's axis makes the turning of a circle visible.
    _d.Line(V(center), V(center + r * axis), C(c));
  }
  void DrawSegment(const b2Vec2& a, const b2Vec2& b, const b2Color& c) override { _d.Line(V(a), V(b), C(c)); }
  void DrawTransform(const b2Transform& xf) override {
    _d.Line(V(xf.p), V(xf.p + 0.3f * xf.q.GetXAxis()), {1, 0, 0, 1});
    _d.Line(V(xf.p), V(xf.p + 0.3f * xf.q.GetYAxis()), {0, 1, 0, 1});
  }
  // Box2D gives the point size in pixels; here it becomes a radius in world units, so size 5 is
  // drawn as 0.05.
  void DrawPoint(const b2Vec2& p, float size, const b2Color& c) override { _d.Circle(V(p), size * 0.01f, C(c)); }

 private:
  PhysicsDebugDraw& _d;
};
}  // namespace

void PhysicsDebugDraw::DrawWorld(PhysicsDebugDraw& draw, int kind, unsigned flags) {
  World& w = GetWorld(kind == 0 ? 0 : 1);
  // Without a Box2D world there is nothing to draw.
  if (!w.world) return;
  DrawAdapter adapter(draw);
  uint32 bits = 0;
  if (flags & kShapes) bits |= b2Draw::e_shapeBit;
  if (flags & kJoints) bits |= b2Draw::e_jointBit;
  adapter.SetFlags(bits);
  w.world->SetDebugDraw(&adapter);
  w.world->DebugDraw();
  // The adapter lives on this call's stack, so the world must not keep the pointer after the
  // return.
  w.world->SetDebugDraw(nullptr);
  if (flags & kShapes) {
    // Box2D draws a rounded polygon (our capsules) as its bare core; add the rounding, in the
    // colour Box2D gives the body.
    for (b2Body* b = w.world->GetBodyList(); b; b = b->GetNext()) {
      // The order of the tests matters: a disabled body shows as disabled whatever its type, and
      // sleep is asked only of dynamic bodies.
      Color col = !b->IsEnabled()                      ? Color{0.5f, 0.5f, 0.3f, 1}
                  : b->GetType() == b2_staticBody     ? Color{0.5f, 0.9f, 0.5f, 1}
                  : b->GetType() == b2_kinematicBody  ? Color{0.5f, 0.5f, 0.9f, 1}
                  : !b->IsAwake()                     ? Color{0.6f, 0.6f, 0.6f, 1}
                                                      : Color{0.9f, 0.7f, 0.7f, 1};
      for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
        if (!IsRounded(f)) continue;
        b2Vec2 a, e;
        float r;
        CapsuleSpine(f, a, e, r);
        b2Vec2 d = e - a;
        d.Normalize();
        // The spine's direction turned by a quarter and scaled to the radius: for d = (1, 0) and r
        // = 0.5 it is (0, 0.5), which puts the two long sides above and below the spine. If both
        // ends coincide, Normalize leaves d as it is and the circles alone show the shape.
        b2Vec2 side(-d.y * r, d.x * r);
        draw.Circle(V(a), r, col);
        draw.Circle(V(e), r, col);
        draw.Line(V(a + side), V(e + side), col);
        draw.Line(V(a - side), V(e - side), col);
      }
    }
  }
  if (flags & kContacts) {
    for (b2Contact* c = w.world->GetContactList(); c; c = c->GetNext()) {
      // Box2D also lists pairs whose bounding boxes merely overlap, and sensors have no contact
      // points to show.
      if (!c->IsTouching() || c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor()) continue;
      b2WorldManifold wm;
      c->GetWorldManifold(&wm);
      for (int i = 0; i < c->GetManifold()->pointCount; ++i) {
        Vec2 p = V(wm.points[i]);
        draw.Circle(p, 0.05f, {1, 0.2f, 0.2f, 1});
        // Box2D's contact normal points from fixture A to fixture B.
        draw.Line(p, p + V(wm.normal) * 0.3f, {1, 0.8f, 0.2f, 1});
      }
    }
  }
}

}  // namespace engine
