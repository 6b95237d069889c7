/*
 * Keeps two Box2D worlds, one for the main colliders and one for the 2D ones, in line with the
 * scene's transforms. A fixed step builds queued shapes and joints, pushes changed settings, poses
 * and forces into the bodies, steps Box2D and writes moved bodies back to their transforms.
 * Contact callbacks only record pairs during the step; once both worlds have stepped, Dispatch
 * turns the pairs into events and calls the components. Components and Box2D objects hold raw
 * pointers to each other, so whatever is removed has to pass through DestroyFixtures,
 * DestroyJoint, BodyGone or Forget.
 */
#include "engine/physics/World.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/PhysicsDebugDraw.h"

namespace engine::physics_detail {

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;

double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Steps both worlds in the fixed step, then runs their callbacks.
class PhysicsSystem final : public EngineSystem {
 public:
  bool registered = false;
  void OnFixedStep(float dt) override {
    World& a = GetWorld(0);
    World& b = GetWorld(1);
    // Both worlds finish their step before any handler runs, so a callback from the first already
    // finds the second one's bodies at their new places.
    a.Step(dt);
    b.Step(dt);
    FrameProfile* p = Engine::Get().profile;
    const double t0 = p ? Now() : 0;
    a.Dispatch();
    b.Dispatch();
    if (p) p->physicsDispatchSeconds += Now() - t0;
  }
  void OnFrameBegin() override {
    if (Input::GetKeyDown(Key::F3)) PhysicsDebugDraw::enabled = !PhysicsDebugDraw::enabled;
  }
  // Clearing the flag lets EnsureSystem add the system again when a world is next used after a
  // shutdown.
  void OnShutdown() override { registered = false; }
  int order() const override { return -100; }
};

PhysicsSystem& System() {
  static PhysicsSystem s;
  return s;
}

inline Quat RotZ(float radians) {
  float h = radians * 0.5f;
  return {0, 0, Mathf::Sin(h), Mathf::Cos(h)};
}

// Sends fn(component) to every live component of go.
template <class Fn>
void SendTo(GameObject* go, Fn&& fn) {
  if (!go || go->IsDestroyed() || go->IsDestroyPending() || !go->activeInHierarchy()) return;
  // A handler may destroy go itself. The token is held separately and tested before go is touched
  // again, and the component count is read anew each time round because handlers may add or remove
  // components.
  AliveTokenPtr token = go->aliveToken();
  for (size_t i = 0; i < go->componentCount(); ++i) {
    if (!token->alive || !go->activeInHierarchy()) return;
    Component* c = go->componentAt(i);
    if (c->IsDestroyed()) continue;
    fn(c);
  }
}

// Writes a shape's geometry into a body's frame.
class Builder final : public GeometrySink {
 public:
  Builder(b2Body* body, PlanePose frame, PhysicsShape* s)
      : _body(body), _s(s), _t(s->transform()) {
    _scale = _t.lossyScale();
    _rot = _t.rotation();
    Vec3 p = _t.position();
    _offset = {p.x - frame.p.x, p.y - frame.p.y};  // exactly zero for a shape on the body's object
    // A circle cannot become an ellipse, so the larger of the two scales counts: scale (2, 3)
    // turns radius 0.5 into 1.5.
    _radiusScale = std::max(std::fabs(_scale.x), std::fabs(_scale.y));
    _c = Mathf::Cos(-frame.angle);
    _sn = Mathf::Sin(-frame.angle);
  }
  // Object-local point to the body's frame, relative to the object's origin first so that
  // shapes far from the world origin keep their exact size.
  b2Vec2 ToBody(Vec3 local) const {
    // Scale and rotation act in 3D and z is dropped afterwards, so a tilted object gives its
    // flattened outline. The result is then turned back by the body's angle: with the body at 90
    // degrees, a point 2 above the body's origin in the world lands at (2, 0) in its frame.
    Vec3 w = _rot * Vec3::Scale(_scale, local);
    float dx = w.x + _offset.x, dy = w.y + _offset.y;
    return {_c * dx - _sn * dy, _sn * dx + _c * dy};
  }
  void Circle(Vec3 localCenter, float localRadius) override {
    b2CircleShape shape;
    shape.m_p = ToBody(localCenter);
    shape.m_radius = std::max(localRadius * _radiusScale, 0.001f);
    Add(shape);
  }
  void Polygon(const Vec3* pts, int n) override {
    if (n < 3) return;
    b2Vec2 v[b2_maxPolygonVertices];
    n = std::min(n, (int)b2_maxPolygonVertices);
    for (int i = 0; i < n; ++i) v[i] = ToBody(pts[i]);
    // Degenerate outlines (zero size) would make Box2D fall back to a unit box; keep a sliver.
    float area = 0;
    for (int i = 0; i < n; ++i) {
      const b2Vec2& a = v[i];
      const b2Vec2& b = v[(i + 1) % n];
      area += a.x * b.y - a.y * b.x;
    }
    b2PolygonShape shape;
    if (std::fabs(area) * 0.5f < 4.f * b2_linearSlop * b2_linearSlop) {
      b2Vec2 lo = v[0], hi = v[0];
      for (int i = 1; i < n; ++i) {
        lo = b2Min(lo, v[i]);
        hi = b2Max(hi, v[i]);
      }
      b2Vec2 c = 0.5f * (lo + hi);
      float hx = std::max(0.5f * (hi.x - lo.x), 2 * b2_linearSlop);
      float hy = std::max(0.5f * (hi.y - lo.y), 2 * b2_linearSlop);
      shape.SetAsBox(hx, hy, c, 0);
    } else {
      shape.Set(v, n);
    }
    Add(shape);
  }
  // One fixture: a sliver of a box along the segment with the capsule's radius as its rounding
  // (Box2D's collision, distance and time-of-impact code all honour a polygon's radius). Its
  // density is set so that its mass is the capsule's area, as for the other shapes.
  void Capsule(Vec3 localA, Vec3 localB, float localRadius) override {
    b2Vec2 a = ToBody(localA), b = ToBody(localB);
    float r = std::max(localRadius * _radiusScale, 0.001f);
    b2Vec2 d = b - a;
    float len = d.Length();
    // The ends can fall together when the object is turned until the capsule's axis points along
    // z. A box this short has no usable direction, so a disc takes its place.
    if (len < 2 * b2_linearSlop) {
      b2CircleShape circle;
      circle.m_p = 0.5f * (a + b);
      circle.m_radius = r;
      Add(circle);
      return;
    }
    b2PolygonShape shape;
    float core = b2_linearSlop;  // half thickness of the spine
    shape.SetAsBox(0.5f * len, core, 0.5f * (a + b), Mathf::Atan2(d.y, d.x));
    // Half thickness and rounding add up to the wanted radius: 0.005 + 0.495 for r = 0.5.
    shape.m_radius = std::max(r - core, b2_polygonRadius);
    float area = len * 2 * r + b2_pi * r * r;
    // Box2D takes a polygon's mass from its bare outline and leaves out the rounding. For len 1
    // and r 0.5 the capsule's area is about 1.785 and the spine's is 0.01, so the density comes to
    // about 178.5.
    Add(shape, area / (len * 2 * core));
  }
  int count = 0;

 private:
  void Add(const b2Shape& shape, float density = 1) {
    b2FixtureDef def;
    def.shape = &shape;
    def.density = density;
    def.friction = std::max(0.f, _s->friction);
    def.restitution = std::max(0.f, _s->bounciness);
    def.isSensor = _s->isTrigger;
    // The way back from a fixture to its component, needed by the contact, filter and ray
    // callbacks. It is a raw pointer, so the fixture must be gone before the shape is.
    def.userData.pointer = reinterpret_cast<uintptr_t>(_s);
    _s->_fixtures.push_back(_body->CreateFixture(&def));
    ++count;
  }
  b2Body* _body;
  PhysicsShape* _s;
  const Transform& _t;
  Vec3 _scale;
  Quat _rot;
  Vec2 _offset;
  float _radiusScale = 1, _c = 1, _sn = 0;
};

}  // namespace

// Capsules are told from ordinary boxes by their rounding alone, as the other polygons built here
// keep Box2D's default radius. With default settings the limit is 0.02, so capsules of radius up
// to about 0.025 count as plain boxes.
bool IsRounded(const b2Fixture* f) {
  if (f->GetType() != b2Shape::e_polygon) return false;
  auto* poly = static_cast<const b2PolygonShape*>(f->GetShape());
  return poly->m_count == 4 && poly->m_radius > 2 * b2_polygonRadius;
}

// Call this only for fixtures that pass IsRounded, since it reads four vertices unchecked. It
// gives the spine's ends in world space as the midpoints of the two short edges, and adds the
// spine's half thickness back, so a capsule built with radius 0.5 returns r = 0.5 again.
void CapsuleSpine(const b2Fixture* f, b2Vec2& a, b2Vec2& e, float& r) {
  auto* poly = static_cast<const b2PolygonShape*>(f->GetShape());
  const b2Transform& xf = f->GetBody()->GetTransform();
  b2Vec2 v[4];
  for (int i = 0; i < 4; ++i) v[i] = b2Mul(xf, poly->m_vertices[i]);
  bool alongFirst = (v[1] - v[0]).LengthSquared() >= (v[2] - v[1]).LengthSquared();
  a = alongFirst ? 0.5f * (v[0] + v[3]) : 0.5f * (v[0] + v[1]);
  e = alongFirst ? 0.5f * (v[1] + v[2]) : 0.5f * (v[2] + v[3]);
  r = poly->m_radius + 0.5f * (alongFirst ? (v[3] - v[0]).Length() : (v[1] - v[0]).Length());
}

namespace {
// First hit of the segment from-to on a rounded box (a capsule): fraction along it and normal.
bool RayRounded(const b2Fixture* f, b2Vec2 from, b2Vec2 to, float& t, b2Vec2& normal) {
  b2Vec2 a, e;
  float r;
  CapsuleSpine(f, a, e, r);
  b2Vec2 d = to - from;
  // Valid fractions run from 0 to 1, so 2 stands for no hit yet.
  float best = 2;
  b2Vec2 bestN(0, 0);
  // The two end discs.
  for (b2Vec2 c : {a, e}) {
    b2Vec2 m = from - c;
    float qa = b2Dot(d, d), qb = 2 * b2Dot(m, d), qc = b2Dot(m, m) - r * r;
    float disc = qb * qb - 4 * qa * qc;
    if (qa <= 0 || disc < 0) continue;
    // The smaller root is where the ray enters the disc. A ray starting inside the disc gives a
    // negative value here and gets no hit from it.
    float s = (-qb - std::sqrt(disc)) / (2 * qa);
    if (s >= 0 && s <= 1 && s < best) {
      best = s;
      bestN = from + s * d - c;
    }
  }
  // The two flat sides.
  b2Vec2 axis = e - a;
  float len = axis.Normalize();
  b2Vec2 side(-axis.y, axis.x);
  for (float sign : {1.f, -1.f}) {
    b2Vec2 nrm = sign * side;
    float denom = b2Dot(nrm, d);
    if (denom >= 0) continue;  // moving away from that side
    // Solves for the point at distance r from the axis. Starting 2.5 above the axis and moving 4
    // straight down with r = 0.5 gives (0.5 - 2.5) / -4 = 0.5.
    float s = (r - b2Dot(nrm, from - a)) / denom;
    if (s < 0 || s > 1 || s >= best) continue;
    float along = b2Dot(from + s * d - a, axis);
    // Beyond the spine's ends the flat side stops, and the end discs tested above are the surface
    // there.
    if (along < 0 || along > len) continue;
    best = s;
    bestN = nrm;
  }
  if (best > 1) return false;
  bestN.Normalize();
  t = best;
  normal = bestN;
  return true;
}

}  // namespace

// A plain bool has no destructor, so it can still be read during static destruction when the
// worlds are already gone. The first world to be destroyed clears it for both.
static bool g_worldsAlive = true;
bool WorldsAlive() { return g_worldsAlive; }

World& GetWorld(int kind) {
  static World main(0);
  static World flat(1);
  return kind == 0 ? main : flat;
}

PlanePose PoseOf(const Transform& t) {
  Quat q = t.rotation();
  Vec3 s = t.lossyScale();
  Vec3 ex = q * Vec3(s.x >= 0 ? 1.f : -1.f, 0, 0);
  Vec3 ey = q * Vec3(0, s.y >= 0 ? 1.f : -1.f, 0);
  PlanePose pose;
  Vec3 p = t.position();
  pose.p = {p.x, p.y};
  // The two axes include the scale's signs, so a negative cross product means the object appears
  // flipped, whether by a negative scale or by a half turn about y. A mirrored pose is measured
  // from the reversed x axis: scale (-1, 1) without rotation gives angle 0, not 180 degrees.
  pose.mirrored = ex.x * ey.y - ex.y * ey.x < 0;
  pose.angle = pose.mirrored ? Mathf::Atan2(-ex.y, -ex.x) : Mathf::Atan2(ex.y, ex.x);
  return pose;
}

World::World(int k) : kind(k) {
  for (auto& m : layerMask) m = ~0u;
  // Room for a busy level's bodies, touching pairs and their events: steady play does not grow
  // them (an arrow rain has well over a hundred arrows moving at once).
  active.reserve(512);  // bodies that come into play mid-flight (meteors, pieces, arrows) add no room
  pairs.reserve(256);
  ended.reserve(128);
  events.reserve(512);
  written.reserve(512);
}

World::~World() {
  g_worldsAlive = false;
  // Static destruction: the Box2D world goes without calling back into components.
  if (world) {
    world->SetContactListener(nullptr);
    world->SetContactFilter(nullptr);
  }
}

void World::ResetSettings() {
  for (auto& m : layerMask) m = ~0u;
  // Reaches only shapes that are built at this moment, either on a body of their own or on an
  // active one. Existing contacts are filtered again afterwards.
  for (auto* s : statics) s->_ignored.clear();
  for (auto* b : active)
    for (auto* s : b->_shapes) s->_ignored.clear();
  RefilterAll();
}

b2World& World::Get() {
  if (needsFresh && bodyCount == 0 && world) {
    // An empty world starts afresh so that a scene built again runs exactly as the first time.
    world.reset();
    // The ground body is not counted in bodyCount, so it can still exist in a world that counts as
    // empty. Its pointer has to go with the world, or Ground() would hand out a freed body.
    ground = nullptr;
    pairs.clear();
    manualPairs = 0;
    triggerFixtures = 0;
    sensors.clear();
    roundedFixtures = 0;
    needsFresh = false;
  }
  if (!world) {
    Vec2 g = kind == 0 ? Physics::gravity.xy() : Physics2D::gravity;
    world = std::make_unique<b2World>(B(g));
    appliedGravity = g;
    world->SetContactListener(this);
    world->SetContactFilter(this);
    world->SetAllowSleeping(true);
    world->SetContinuousPhysics(true);
  }
  EnsureSystem();
  return *world;
}

// One static body at the origin, made on first use, which takes the place of the second body for
// joints connected to nothing.
b2Body* World::Ground() {
  if (!ground) {
    b2BodyDef def;
    def.type = b2_staticBody;
    ground = Get().CreateBody(&def);
  }
  return ground;
}

void World::EnsureSystem() {
  auto& s = System();
  if (!s.registered) {
    s.registered = true;
    Engine::Get().AddSystem(&s);
  }
}

void World::BodyDestroyed() {
  if (--bodyCount <= 0) {
    bodyCount = 0;
    // Only a flag is set here. The emptied world stays until the next Get(), so code further up
    // the call that still uses the world pointer is not left with a freed one.
    needsFresh = true;
  }
}

// ---------------------------------------------------------------- bookkeeping

void World::AddActive(PhysicsBody* b) {
  // A body already listed is left alone, so adding it twice does no harm; -1 marks one that is not
  // listed.
  if (b->_activeIndex >= 0) return;
  b->_activeIndex = (int)active.size();
  active.push_back(b);
  if (b->_drivenAncestor) {
    // Shallow bodies first, so that a parent's write-back comes before its children's.
    auto depth = [](PhysicsBody* x) {
      int d = 0;
      for (GameObject* g = x->gameObject()->parentObject(); g; g = g->parentObject()) ++d;
      return d;
    };
    int d = depth(b);
    // Goes in before the first deeper body, so equal depths keep their order of arrival. With
    // depths 1, 2, 2, 3 a new body of depth 2 lands just before the 3.
    auto it = std::find_if(nested.begin(), nested.end(), [&](PhysicsBody* o) { return depth(o) > d; });
    nested.insert(it, b);
  }
  // Any new body may be the one a waiting joint lacks, so all of them are tried again at the next
  // full Flush. Those that still lack one return to the waiting list.
  if (!waitingJoints.empty()) {
    for (auto* j : waitingJoints) pendingJoints.push_back(j);
    waitingJoints.clear();
  }
}

void World::RemoveActive(PhysicsBody* b) {
  if (b->_activeIndex < 0) return;
  // Keep the order (it decides the order of the step's bookkeeping): erase, then renumber.
  active.erase(active.begin() + b->_activeIndex);
  // The stored indices must match the positions again: taking out index 1 of four moves the old 2
  // and 3 to 1 and 2.
  for (size_t i = (size_t)b->_activeIndex; i < active.size(); ++i) active[i]->_activeIndex = (int)i;
  b->_activeIndex = -1;
  nested.erase(std::remove(nested.begin(), nested.end(), b), nested.end());
}

void World::Teleport(PhysicsBody* b) {
  const Transform& t = b->transform();
  PlanePose pose = PoseOf(t);
  // The stored version is how Flush and PreStep recognise a transform that was moved from outside.
  // It is recorded even when there is no Box2D body yet.
  b->_syncedVersion = t.worldVersion();
  b->_z = t.position().z;
  if (!b->_body) return;
  // Keep the body angle continuous so that joint angles do not jump by whole turns.
  float cur = b->_body->GetAngle();
  // A body that has turned to 370 degrees while its object reads 10 gets round(360 / 360) = 1
  // extra turn and stays at 370.
  float turns = std::round((cur - pose.angle) / kTwoPi);
  float angle = pose.angle + turns * kTwoPi;
  Vec3 scale = t.lossyScale();
  if (scale != b->_scale) {
    // Resized (a bumper's squeeze, set-up scaling): its shapes are built again.
    b->_scale = scale;
    for (auto* s : b->_shapes) QueueShape(s);
    b->_massDirty = true;
  }
  // Rotation and angle are stored as a pair: PostStep turns this rotation by the angle gained
  // since, which keeps any tilt about x or y that the flat body knows nothing of.
  b->_refRot = t.rotation();
  b->_refAngle = angle;
  b->_refTrig = false;  // an animated part teleported every step seldom writes back
  if (pose.mirrored != b->_mirrored) {
    // Turned over: rebuild its shapes and joints as the mirror image.
    b->_mirrored = pose.mirrored;
    b->_body->SetTransform(B(pose.p), angle);
    for (auto* s : b->_shapes) QueueShape(s);
    // DestroyJoint takes each joint off the body's list (no copy of it: this runs in play, when
    // a torn limb of a turned figure is set straight).
    while (!b->_joints.empty()) {
      PhysicsJoint* j = b->_joints.back();
      DestroyJoint(j);
      // Lets the loop end even if the joint did not name this body as one of its two ends and so
      // was not taken off the list.
      if (!b->_joints.empty() && b->_joints.back() == j) b->_joints.pop_back();
      QueueJoint(j);
    }
  } else if (V(b->_body->GetPosition()) != pose.p || cur != angle) {
    b->_body->SetTransform(B(pose.p), angle);
  }
  // A moved dynamic body wakes. A kinematic one wakes only when something may touch it: on its
  // own it may sleep, which keeps an animated figure's parts out of the step's island solving.
  b2Body* body = b->_body;
  // A non-empty contact list means that the boxes of some other fixture are near, which is enough
  // to wake a kinematic body.
  if (body->IsEnabled() && (body->GetType() == b2_dynamicBody || body->GetContactList())) body->SetAwake(true);
  b->_lastPos = pose.p;
  b->_lastAngle = angle;
}

void World::ApplyConfig(PhysicsBody* pb, const BodyConfig& c) {
  b2Body* body = pb->_body;
  // Each setting is compared with the one applied last, so a step without changes makes no Box2D
  // calls here. o refers to _applied itself and shows the new values once that is overwritten
  // below.
  const BodyConfig& o = pb->_applied;
  if (c.kinematic != o.kinematic) {
    // A body turned kinematic stops (it moves only with its object or by move calls); one
    // turned dynamic keeps the velocity it was given.
    b2Vec2 v = body->GetLinearVelocity();
    float w = body->GetAngularVelocity();
    // SetType works the mass out again from the fixtures' densities and so discards what ApplyMass
    // had set; the dirty flag brings it back. SetFixedRotation below does the same.
    body->SetType(c.kinematic ? b2_kinematicBody : b2_dynamicBody);
    body->SetLinearVelocity(c.kinematic ? b2Vec2_zero : v);
    body->SetAngularVelocity(c.kinematic ? 0.f : w);
    pb->_massDirty = true;
  }
  if (c.linearDamping != o.linearDamping) body->SetLinearDamping(std::max(0.f, c.linearDamping));
  if (c.angularDamping != o.angularDamping) body->SetAngularDamping(std::max(0.f, c.angularDamping));
  if (c.gravityScale != o.gravityScale) body->SetGravityScale(c.gravityScale);
  if ((c.freeze & kFreezeRotation) != (o.freeze & kFreezeRotation)) {
    body->SetFixedRotation((c.freeze & kFreezeRotation) != 0);
    pb->_massDirty = true;
  }
  if (c.mass != o.mass || c.centerOfMass != o.centerOfMass || c.automaticCenterOfMass != o.automaticCenterOfMass)
    pb->_massDirty = true;
  bool refilter = c.detectCollisions != o.detectCollisions;
  // Has to come before the filtering, because Collides reads detectCollisions from _applied.
  pb->_applied = c;
  if (refilter) {
    for (auto* s : pb->_shapes) Refilter(s);
    FindNewContacts();
  }
}

// Gives the body its configured mass while keeping the mass distribution of its shapes. The
// fixtures' densities supply only the proportions, so the fixtures must exist before this runs.
void World::ApplyMass(PhysicsBody* pb) {
  pb->_massDirty = false;
  b2Body* body = pb->_body;
  if (body->GetType() != b2_dynamicBody) return;
  float mass = std::max(pb->_applied.mass, 1e-7f);
  body->ResetMassData();
  b2MassData md;
  body->GetMassData(&md);
  bool haveShapes = body->GetFixtureList() != nullptr;
  float icom;
  b2Vec2 center = md.center;
  if (haveShapes && md.mass > 0) {
    // Box2D's inertia is about the body's origin, so the part due to the centre's offset is taken
    // off, the rest is scaled by the mass ratio, and the offset is added back below. With mass 2,
    // inertia 5 and a centre 1 away, i0 is 3; for a wanted mass of 4 it becomes 6, and 6 + 4 * 1 =
    // 10 is set.
    float i0 = md.I - md.mass * b2Dot(md.center, md.center);
    icom = i0 * (mass / md.mass);
  } else {
    icom = mass * 0.1f;  // no shape: a small solid disc's inertia
    center.SetZero();
  }
  if (!pb->_applied.automaticCenterOfMass) {
    // The configured centre is in the object's own coordinates, scale included, and passes through
    // world space into the body's frame. This works only if the body already stands at the
    // object's pose, which is why both callers teleport moved bodies first.
    Vec3 w = pb->transform().TransformPoint(Vec3(pb->_applied.centerOfMass));
    center = body->GetLocalPoint(b2Vec2(w.x, w.y));
  }
  b2MassData out;
  out.mass = mass;
  out.center = center;
  out.I = std::max(icom, 1e-9f) + mass * b2Dot(center, center);
  body->SetMassData(&out);
}

void World::Refilter(PhysicsShape* s) {
  for (auto* f : s->_fixtures) f->Refilter();
}

void World::RefilterAll() {
  if (!world) return;
  for (b2Body* b = world->GetBodyList(); b; b = b->GetNext())
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) f->Refilter();
  FindNewContacts();
}

void World::FindNewContacts() {
  // Refilter only marks the fixtures for pairing. Pairing them now lets shapes that have just been
  // allowed to collide do so in the coming step instead of after it. Box2D must not be changed
  // while it is locked, that is, from inside its own callbacks.
  if (world && !world->IsLocked()) const_cast<b2ContactManager&>(world->GetContactManager()).FindNewContacts();
}

void World::QueueShape(PhysicsShape* s) {
  // A shape stands in the queue at most once, so several changes before a Flush cost a single
  // rebuild.
  if (s->_pending) return;
  s->_pending = true;
  pendingShapes.push_back(s);
}

void World::QueueJoint(PhysicsJoint* j) {
  if (j->_pending) return;
  j->_pending = true;
  pendingJoints.push_back(j);
}

void World::BuildShape(PhysicsShape* s) {
  // Old fixtures go first in every case, so a queued shape that has been disabled since simply
  // ends up with none.
  DestroyFixtures(s);
  if (!s->isActiveAndEnabled()) return;
  PhysicsBody* body = nullptr;
  for (GameObject* g = s->gameObject(); g; g = g->parentObject()) {
    for (size_t i = 0; i < g->componentCount(); ++i) {
      auto* b = dynamic_cast<PhysicsBody*>(g->componentAt(i));
      if (b && b->_worldKind == kind && !b->IsDestroyed()) {
        body = b;
        break;
      }
    }
    if (body) break;
  }
  // The nearest body decides even if it is unusable; the search does not go on to one further up.
  // Without a working body the shape gets a static body of its own, placed at its object's pose.
  if (body && (!body->_body || !body->isActiveAndEnabled())) body = nullptr;
  b2Body* target;
  PlanePose frame;
  if (body) {
    target = body->_body;
    frame.p = V(target->GetPosition());
    frame.angle = target->GetAngle();
    frame.mirrored = body->_mirrored;
  } else {
    frame = PoseOf(s->transform());
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position = B(frame.p);
    def.angle = frame.angle;
    target = Get().CreateBody(&def);
    ++bodyCount;
    s->_staticBody = target;
    s->_staticMirrored = frame.mirrored;
    s->_staticScale = s->transform().lossyScale();
    s->_staticIndex = (int)statics.size();
    statics.push_back(s);
  }
  Builder builder(target, frame, s);
  s->_Geometry(builder);
  s->_layer = s->gameObject()->layer;
  // Remembers what was counted. isTrigger may have changed by the time the fixtures are destroyed,
  // and DestroyFixtures must take off the same number that is added here.
  s->_wasTrigger = s->isTrigger;
  s->_syncedVersion = s->transform().worldVersion();
  if (s->isTrigger) triggerFixtures += builder.count;
  for (b2Fixture* f : s->_fixtures)
    if (f->IsSensor()) sensors.push_back(f);
  for (b2Fixture* f : s->_fixtures) roundedFixtures += IsRounded(f);
  if (body) {
    s->_attached = body;
    if (std::find(body->_shapes.begin(), body->_shapes.end(), s) == body->_shapes.end()) body->_shapes.push_back(s);
    body->_massDirty = true;
  }
}

void World::DestroyFixtures(PhysicsShape* s) {
  // Destroying fixtures makes Box2D call EndContact from within this function. The mark keeps it
  // from carrying on a trigger pair whose fixture is about to vanish.
  destroying = s;
  // Our own trigger pairs of this shape end with it.
  for (size_t i = 0; i < pairs.size();) {
    // EndPair moves the last pair into slot i, so i advances only when nothing was removed.
    if (!pairs[i].contact && (pairs[i].a == s || pairs[i].b == s))
      EndPair(i);
    else
      ++i;
  }
  if (s->_wasTrigger) triggerFixtures -= (int)s->_fixtures.size();
  for (b2Fixture* f : s->_fixtures)
    if (f->IsSensor()) sensors.erase(std::remove(sensors.begin(), sensors.end(), f), sensors.end());
  // IsRounded reads the fixture, so the count is corrected while the fixtures still exist.
  for (b2Fixture* f : s->_fixtures) roundedFixtures -= IsRounded(f);
  if (s->_attached) {
    PhysicsBody* b = s->_attached;
    if (b->_body && world)
      for (auto* f : s->_fixtures) b->_body->DestroyFixture(f);
    b->_shapes.erase(std::remove(b->_shapes.begin(), b->_shapes.end(), s), b->_shapes.end());
    b->_massDirty = true;
    s->_attached = nullptr;
  }
  if (s->_staticBody) {
    if (world) world->DestroyBody(s->_staticBody);
    s->_staticBody = nullptr;
    if (s->_staticIndex >= 0) {
      statics.erase(statics.begin() + s->_staticIndex);
      for (size_t i = (size_t)s->_staticIndex; i < statics.size(); ++i) statics[i]->_staticIndex = (int)i;
      s->_staticIndex = -1;
    }
    BodyDestroyed();
  }
  s->_fixtures.clear();
  s->_wasTrigger = false;
  destroying = nullptr;
}

bool World::TryCreateJoint(PhysicsJoint* j) {
  if (j->_joint || j->_resting || j->_broken || j->IsDestroyed() || !j->isActiveAndEnabled()) return true;  // nothing to wait for
  PhysicsBody* self = nullptr;
  for (size_t i = 0; i < j->gameObject()->componentCount(); ++i) {
    auto* b = dynamic_cast<PhysicsBody*>(j->gameObject()->componentAt(i));
    if (b && b->_worldKind == kind && !b->IsDestroyed()) {
      self = b;
      break;
    }
  }
  PhysicsBody* other = j->_Connected();
  // False means try again later: Flush moves the joint to the waiting list until another body
  // becomes active. True covers a finished joint as well as one that is given up.
  if (!self || !self->_body) return false;
  if (other && !other->_body) return false;
  if (other == self) {
    Log::Warning("Joint on '" + j->gameObject()->Path() + "' is connected to its own body; ignored");
    return true;
  }
  b2Joint* joint = j->_Create(*this, self, other);
  if (!joint) return true;
  joint->GetUserData().pointer = reinterpret_cast<uintptr_t>(j);
  j->_joint = joint;
  j->_self = self;
  j->_other = other;
  // Both bodies list the joint, so whichever goes first can take it down through BodyGone.
  self->_joints.push_back(j);
  if (other) other->_joints.push_back(j);
  j->_liveIndex = (int)joints.size();
  joints.push_back(j);
  return true;
}

// Also clears joints that have no Box2D joint at the moment, such as resting ones, so callers need
// not check the state first. The owner's indices in the live list are renumbered as in
// RemoveActive.
void World::DestroyJoint(PhysicsJoint* j) {
  if (j->_joint && world) world->DestroyJoint(j->_joint);
  j->_joint = nullptr;
  j->_resting = false;
  j->SetYielding(false);
  if (j->_self) j->_self->_joints.erase(std::remove(j->_self->_joints.begin(), j->_self->_joints.end(), j), j->_self->_joints.end());
  if (j->_other) j->_other->_joints.erase(std::remove(j->_other->_joints.begin(), j->_other->_joints.end(), j), j->_other->_joints.end());
  j->_self = j->_other = nullptr;
  if (j->_liveIndex >= 0) {
    joints.erase(joints.begin() + j->_liveIndex);
    for (size_t i = (size_t)j->_liveIndex; i < joints.size(); ++i) joints[i]->_liveIndex = (int)i;
    j->_liveIndex = -1;
  }
}

void World::BodyGone(PhysicsBody* b) {
  // Joints first (Box2D would free them with the body), then the shapes it carried.
  auto js = b->_joints;
  // Runs over a copy because DestroyJoint takes each joint off the body's own list; the shapes
  // below are copied for the same reason.
  for (auto* j : js) {
    DestroyJoint(j);
    if (!j->IsDestroyed() && !j->_broken) QueueJoint(j);
  }
  auto shapes = b->_shapes;
  for (auto* s : shapes) {
    DestroyFixtures(s);
    // A surviving shape is built again without this body: as a static one while the body is merely
    // disabled, or on the next body up once this one counts as destroyed.
    if (!s->IsDestroyed()) QueueShape(s);
  }
  RemoveActive(b);
  if (b->_body) {
    if (world) world->DestroyBody(b->_body);
    b->_body = nullptr;
    BodyDestroyed();
  }
}

void World::Forget(PhysicsShape* s) {
  // Entries are cleared, not erased, because Flush and Dispatch may be walking these lists by
  // index while a handler or a build destroys the shape. Readers skip the nulls.
  for (auto& p : pairs)
    if (p.a == s || p.b == s) p.a = p.b = nullptr;
  for (auto& p : ended)
    if (p.a == s || p.b == s) p.a = p.b = nullptr;
  for (auto& e : events)
    if (e.a == s || e.b == s) e.a = e.b = nullptr;
  for (auto& q : pendingShapes)
    if (q == s) q = nullptr;
  s->_pending = false;
  auto drop = [s](std::vector<PhysicsShape*>& v) { v.erase(std::remove(v.begin(), v.end(), s), v.end()); };
  // Ignoring is mutual, so the shape is taken off the list of each partner it names.
  for (auto* o : s->_ignored) drop(o->_ignored);
  s->_ignored.clear();
}

void World::Forget(PhysicsJoint* j) {
  DestroyJoint(j);
  for (auto& q : pendingJoints)
    if (q == j) q = nullptr;
  waitingJoints.erase(std::remove(waitingJoints.begin(), waitingJoints.end(), j), waitingJoints.end());
  broken.erase(std::remove(broken.begin(), broken.end(), j), broken.end());
  j->_pending = false;
}

void World::Flush(bool shapesOnly) {
  // Queries pass shapesOnly and leave the joints queued for the next step; joints alone do not
  // make such a call do any work.
  if (pendingShapes.empty() && (shapesOnly || pendingJoints.empty())) return;
  // Objects placed since the last step: bring their bodies there first, so that shapes and
  // anchors land where the objects are.
  for (auto* b : active)
    if (b->transform().worldVersion() != b->_syncedVersion) Teleport(b);
  for (size_t i = 0; i < pendingShapes.size(); ++i) {  // building may queue more
    PhysicsShape* s = pendingShapes[i];
    if (!s) continue;
    s->_pending = false;
    BuildShape(s);
  }
  pendingShapes.clear();
  // Masses come after the shapes, since they are derived from the fixtures, and before the joints
  // are made.
  for (auto* b : active)
    if (b->_massDirty) ApplyMass(b);
  if (shapesOnly) return;
  for (size_t i = 0; i < pendingJoints.size(); ++i) {
    PhysicsJoint* j = pendingJoints[i];
    if (!j) continue;
    j->_pending = false;
    if (!TryCreateJoint(j)) waitingJoints.push_back(j);
  }
  pendingJoints.clear();
}

// ---------------------------------------------------------------- filtering and contacts

bool World::Collides(PhysicsShape* a, PhysicsShape* b) const {
  // Shapes of the same group do not collide with each other; 0 means no group.
  if (a->_group != 0 && a->_group == b->_group) return false;
  int la = a->gameObject()->layer & 31, lb = b->gameObject()->layer & 31;
  // Only the row of a's layer is read, so the mask has to be symmetric, or the answer would depend
  // on which shape comes first. Layers wrap at 32: layer 33 is treated as 1.
  if (!((layerMask[la] >> lb) & 1u)) return false;
  if (a->_attached && !a->_attached->_applied.detectCollisions) return false;
  if (b->_attached && !b->_attached->_applied.detectCollisions) return false;
  if (a->_attached && b->_attached && a->_attached->_stretchingJoints > 0) {
    // A pin that gave way still keeps its two bodies from colliding, as the joint did.
    for (PhysicsJoint* j : a->_attached->_joints)
      if (j->_yielding && !j->enableCollision &&
          ((j->_self == a->_attached && j->_other == b->_attached) || (j->_self == b->_attached && j->_other == a->_attached)))
        return false;
  }
  if (!a->_ignored.empty() || !b->_ignored.empty()) {
    // Searching the shorter list is enough because both shapes of an ignored pair name each other.
    const auto& small = a->_ignored.size() <= b->_ignored.size() ? a->_ignored : b->_ignored;
    PhysicsShape* want = &small == &a->_ignored ? b : a;
    if (std::find(small.begin(), small.end(), want) != small.end()) return false;
  }
  return true;
}

bool World::ShouldCollide(b2Fixture* fa, b2Fixture* fb) {
  PhysicsShape* a = ShapeOf(fa);
  PhysicsShape* b = ShapeOf(fb);
  if (!a || !b) return true;
  return Collides(a, b);
}

void World::BeginContact(b2Contact* c) {
  b2Fixture* fa = c->GetFixtureA();
  b2Fixture* fb = c->GetFixtureB();
  PhysicsShape* a = ShapeOf(fa);
  PhysicsShape* b = ShapeOf(fb);
  if (!a || !b) return;
  // Shapes made of several fixtures (capsules, cut polygons) touch as one pair; a trigger pair
  // we tracked ourselves while both bodies were non-dynamic goes on as this contact.
  for (auto& p : pairs)
    if ((p.a == a && p.b == b) || (p.a == b && p.b == a)) {
      if (p.contact) {
        // Counts fixture contacts, not shapes: a polygon cut into three triangles that all touch
        // the same box has touching = 3 but gives one enter and, at the end, one exit.
        ++p.touching;
      } else {
        p.contact = c;
        p.fa = fa;
        p.fb = fb;
        p.a = a;
        p.b = b;
        p.touching = 1;
        // The pair keeps its fresh flag as it was, so a change from our tracking to Box2D's does
        // not send a second enter.
        p.handover = false;
        --manualPairs;
      }
      return;
    }
  Pair p;
  p.contact = c;
  p.fa = fa;
  p.fb = fb;
  p.a = a;
  p.b = b;
  p.trigger = fa->IsSensor() || fb->IsSensor();
  // Called while Box2D updates contacts, before the solver of this step touches velocities.
  p.relVel = V(fb->GetBody()->GetLinearVelocity() - fa->GetBody()->GetLinearVelocity());
  pairs.push_back(p);
}

// Copies the pair to the ended list for Dispatch and fills the gap with the last pair. The order
// changes, so a loop that calls this must stay on index i or run backwards.
void World::EndPair(size_t i) {
  ended.push_back(pairs[i]);
  if (!pairs[i].contact) --manualPairs;
  pairs[i] = pairs.back();
  pairs.pop_back();
}

void World::EndContact(b2Contact* c) {
  PhysicsShape* a = ShapeOf(c->GetFixtureA());
  PhysicsShape* b = ShapeOf(c->GetFixtureB());
  for (size_t i = pairs.size(); i-- > 0;) {
    Pair& p = pairs[i];
    if (!p.contact) continue;
    bool same = p.contact == c || (a && b && ((p.a == a && p.b == b) || (p.a == b && p.b == a)));
    if (!same) continue;
    if (--p.touching <= 0) {
      b2Body* ba = c->GetFixtureA()->GetBody();
      b2Body* bb = c->GetFixtureB()->GetBody();
      // Carrying on needs a trigger pair whose two bodies are still enabled and both non-dynamic,
      // and neither shape may be in the middle of losing its fixtures. In other cases the pair
      // ends below.
      if (p.trigger && destroying != p.a && destroying != p.b && ba->IsEnabled() && bb->IsEnabled() &&
          ba->GetType() != b2_dynamicBody && bb->GetType() != b2_dynamicBody) {
        // A body turned kinematic: Box2D drops the pair, we go on tracking it ourselves.
        p.contact = nullptr;
        p.touching = 1;
        ++manualPairs;
        return;
      }
      EndPair(i);
      return;
    }
    if (p.contact == c) {
      // Another fixture contact of the same two shapes stands in for the manifold.
      p.contact = nullptr;
      for (b2ContactEdge* e = c->GetFixtureA()->GetBody()->GetContactList(); e; e = e->next) {
        b2Contact* o = e->contact;
        if (o == c || !o->IsTouching()) continue;
        PhysicsShape* oa = ShapeOf(o->GetFixtureA());
        PhysicsShape* ob = ShapeOf(o->GetFixtureB());
        if ((oa == p.a && ob == p.b) || (oa == p.b && ob == p.a)) {
          p.contact = o;
          p.fa = o->GetFixtureA();
          p.fb = o->GetFixtureB();
          // The relative velocity is B minus A, so its sign changes when the two sides trade
          // places.
          if (oa != p.a) std::swap(p.a, p.b), p.relVel = -p.relVel;
          break;
        }
      }
      if (!p.contact) {
        p.contact = c;
        EndPair(i);
      }
    }
    return;
  }
}

// Box2D pairs nothing between two non-dynamic bodies; a kinematic body moving through a static
// or kinematic trigger (or a kinematic trigger over static shapes) is found here.
void World::ManualTriggers() {
  // With no trigger fixtures and no pairs of our own there is nothing to find or to end.
  if (triggerFixtures <= 0 && manualPairs == 0) return;
  // Existing pairs: still overlapping?
  for (size_t i = 0; i < pairs.size();) {
    Pair& p = pairs[i];
    if (p.contact) {
      ++i;
      continue;
    }
    b2Body* ba = p.fa->GetBody();
    b2Body* bb = p.fb->GetBody();
    bool keep = p.a && p.b && ba->IsEnabled() && bb->IsEnabled() && Collides(p.a, p.b) &&
                b2TestOverlap(p.fa->GetShape(), 0, p.fb->GetShape(), 0, ba->GetTransform(), bb->GetTransform());
    // The pair gets one more step in which BeginContact may claim it. If it is still ours the next
    // time round, keep becomes false and the pair ends.
    if (keep && (ba->GetType() == b2_dynamicBody || bb->GetType() == b2_dynamicBody)) {
      // A body turned dynamic: Box2D takes the pair over at its next contact update.
      keep = !p.handover;
      p.handover = true;
    }
    if (keep)
      ++i;
    else
      EndPair(i);
  }
  if (triggerFixtures <= 0) return;
  struct Query final : b2QueryCallback {
    World* w;
    b2Fixture* f;
    bool ReportFixture(b2Fixture* g) override {
      b2Body* bg = g->GetBody();
      b2Body* bf = f->GetBody();
      // Dynamic bodies are left out because Box2D reports their pairs through BeginContact.
      // Returning true carries on with the query.
      if (bg == bf || bg->GetType() == b2_dynamicBody) return true;
      if (!f->IsSensor() && !g->IsSensor()) return true;
      PhysicsShape* a = ShapeOf(f);
      PhysicsShape* b = ShapeOf(g);
      if (!a || !b || !w->Collides(a, b)) return true;
      for (auto& p : w->pairs)
        if ((p.a == a && p.b == b) || (p.a == b && p.b == a)) return true;
      // The query compares only bounding boxes, so the true shapes are tested before a pair
      // begins.
      if (!b2TestOverlap(f->GetShape(), 0, g->GetShape(), 0, bf->GetTransform(), bg->GetTransform())) return true;
      Pair p;
      p.fa = f;
      p.fb = g;
      p.a = a;
      p.b = b;
      p.trigger = true;
      p.relVel = V(bg->GetLinearVelocity() - bf->GetLinearVelocity());
      w->pairs.push_back(p);
      ++w->manualPairs;
      return true;
    }
  } q;
  q.w = this;
  // A pair needs a trigger on one side. A solid fixture that no trigger it is not yet paired with
  // comes near (a little margin beyond their boxes, so that shapes touching within Box2D's
  // tolerance count as near) cannot start one, and is not searched for: an animated figure
  // standing in a trigger zone is not searched for again every step.
  auto newTriggerNear = [this](b2Fixture* f) {
    b2AABB box = f->GetAABB(0);
    const b2Vec2 margin(0.01f, 0.01f);
    box.lowerBound -= margin;
    box.upperBound += margin;
    PhysicsShape* a = ShapeOf(f);
    for (b2Fixture* g : sensors) {
      const b2Body* bg = g->GetBody();
      if (bg == f->GetBody() || !bg->IsEnabled()) continue;
      bool near = false;
      for (int i = 0, n = g->GetShape()->GetChildCount(); i < n && !near; ++i) near = b2TestOverlap(box, g->GetAABB(i));
      if (!near) continue;
      PhysicsShape* b = ShapeOf(g);
      bool paired = false;
      for (const Pair& p : pairs) paired = paired || (p.a == a && p.b == b) || (p.a == b && p.b == a);
      if (!paired) return true;
    }
    return false;
  };
  for (auto* pb : active) {
    b2Body* body = pb->_body;
    // New pairs are searched for from the kinematic side only. Static triggers are found when a
    // kinematic fixture comes near them, and two static shapes do not start a pair.
    if (body->GetType() != b2_kinematicBody) continue;
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
      // A solid fixture must be near a trigger to be worth a query, but a trigger can pair with
      // any solid shape, so it is searched for each step.
      if (!f->IsSensor() && !newTriggerNear(f)) continue;
      q.f = f;
      world->QueryAABB(&q, f->GetAABB(0));
    }
  }
}

// ---------------------------------------------------------------- step

void World::PreStep(float dt) {
  Vec2 g = kind == 0 ? Physics::gravity.xy() : Physics2D::gravity;
  if (g != appliedGravity) {
    world->SetGravity(B(g));
    appliedGravity = g;
  }
  bool needFind = false;
  for (auto* s : statics) {
    GameObject* go = s->gameObject();
    if (go->layer != s->_layer) {
      s->_layer = go->layer;
      Refilter(s);
      needFind = true;
    }
    uint32_t v = s->transform().worldVersion();
    if (v != s->_syncedVersion) {
      PlanePose pose = PoseOf(s->transform());
      Vec3 sc = s->transform().lossyScale();
      // A moved or turned static shape can slide along with its body. A change of size or
      // mirroring alters the outline itself, so the shape is rebuilt by the Flush below, which
      // also records the new version.
      if (pose.mirrored != s->_staticMirrored || sc != s->_staticScale) {
        QueueShape(s);
      } else {
        s->_staticBody->SetTransform(B(pose.p), pose.angle);
        s->_syncedVersion = v;
      }
    }
  }
  Flush();
  BodyConfig c;
  for (auto* pb : active) {
    b2Body* body = pb->_body;
    pb->_ReadConfig(c);
    // Settings are read anew every step, so a changed component field takes effect without any
    // call to the world.
    if (!(c == pb->_applied)) ApplyConfig(pb, c);
    for (auto* s : pb->_shapes) {
      int layer = s->gameObject()->layer;
      if (layer != s->_layer) {
        s->_layer = layer;
        Refilter(s);
        needFind = true;
      }
    }
    if (pb->transform().worldVersion() != pb->_syncedVersion) Teleport(pb);
    if (pb->_massDirty) ApplyMass(pb);
    // A kinematic body gets the velocity that covers the way in this one step: from x = 1 to 1.2
    // with dt 0.02 is 10 units per second. Box2D thus sees real motion and can push what is in the
    // way; PostStep stops the body again. Other bodies are placed at the target directly.
    if (pb->_hasMoveTarget || pb->_hasRotTarget) {
      b2Vec2 p = body->GetPosition();
      float a = body->GetAngle();
      b2Vec2 tp = pb->_hasMoveTarget ? B(pb->_moveTarget) : p;
      float ta = pb->_hasRotTarget ? pb->_rotTarget : a;
      if (body->GetType() == b2_kinematicBody) {
        float inv = 1.f / dt;
        body->SetLinearVelocity(inv * (tp - p));
        body->SetAngularVelocity((ta - a) * inv);
        pb->_moving = true;
      } else {
        body->SetTransform(tp, ta);
      }
      pb->_hasMoveTarget = pb->_hasRotTarget = false;
    } else if (c.kinematic && (body->GetAngularVelocity() != 0 || body->GetLinearVelocity() != b2Vec2_zero)) {
      body->SetLinearVelocity(b2Vec2_zero);  // kinematic bodies do not drift on a set velocity
      body->SetAngularVelocity(0);
    }
    // Forces and impulses given since the last step are summed in the component, applied once here
    // and then cleared. The force acts over the step, the impulse changes velocity at once.
    if (pb->_force.x != 0 || pb->_force.y != 0 || pb->_torque != 0) {
      body->ApplyForceToCenter(B(pb->_force), true);
      body->ApplyTorque(pb->_torque, true);
      pb->_force = {};
      pb->_torque = 0;
    }
    if (pb->_impulse.x != 0 || pb->_impulse.y != 0 || pb->_angularImpulse != 0) {
      body->ApplyLinearImpulseToCenter(B(pb->_impulse), true);
      body->ApplyAngularImpulse(pb->_angularImpulse, true);
      pb->_impulse = {};
      pb->_angularImpulse = 0;
    }
    // Comes after the impulses so that their share along a frozen axis is removed too. Forces and
    // contacts can still move the body during the step, so PostStep puts it back to the position
    // noted here.
    if (c.freeze & (kFreezeX | kFreezeY)) {
      b2Vec2 v = body->GetLinearVelocity();
      if (c.freeze & kFreezeX) v.x = 0;
      if (c.freeze & kFreezeY) v.y = 0;
      body->SetLinearVelocity(v);
      pb->_frozenPos = V(body->GetPosition());
    }
  }
  if (needFind) FindNewContacts();
  // Runs after the body loop, because a body may have just turned kinematic or dynamic there.
  RestJoints();
  for (auto* j : joints) {
    if (j->_broken) continue;
    // A yielding joint may have no Box2D joint left, yet it still gets its call as long as its own
    // body is enabled.
    if (j->_joint ? j->_joint->GetBodyA()->IsEnabled() && j->_joint->GetBodyB()->IsEnabled()
                  : j->_yielding && j->_self && j->_self->_body && j->_self->_body->IsEnabled())
      j->_PreStep(dt);
  }
}

// Joints between two bodies that forces do not move (an animated figure's kinematic parts) leave
// the solver, which would otherwise solve them every step for nothing; they come back when one
// of the bodies turns dynamic.
void World::RestJoints() {
  for (auto* j : joints) {
    if (j->_broken || !j->_self || !j->_self->_body) continue;
    b2Body* b = j->_self->_body;
    b2Body* a = j->_other ? j->_other->_body : Ground();
    if (!a) continue;
    bool still = a->GetType() != b2_dynamicBody && b->GetType() != b2_dynamicBody;
    if (still && j->_joint) {
      if (!j->_Rest()) continue;
      world->DestroyJoint(j->_joint);
      j->_joint = nullptr;
      j->_resting = true;
      j->_lastForce = j->_lastTorque = 0;
    } else if (!still && j->_resting) {
      j->_resting = false;
      j->_joint = j->_Wake(*this);
      if (j->_joint) j->_joint->GetUserData().pointer = reinterpret_cast<uintptr_t>(j);
    }
  }
}

void World::PostStep(float dt) {
  float inv = dt > 0 ? 1.f / dt : 0.f;
  for (auto* j : joints) {
    if (j->_broken || !j->_joint) continue;
    // Infinite limits mean unbreakable. Joints with no finite limit of any kind skip the force
    // reading, so their _lastForce is not updated.
    bool breakable = !(std::isinf(j->breakForce) && std::isinf(j->breakTorque));
    float yield = j->_YieldForce();
    if (!breakable && !(yield < std::numeric_limits<float>::infinity())) continue;
    if (!j->_joint->GetBodyA()->IsEnabled() || !j->_joint->GetBodyB()->IsEnabled()) continue;
    float f = j->_joint->GetReactionForce(inv).Length();
    float t = std::fabs(j->_joint->GetReactionTorque(inv)) + std::fabs(j->_extraTorque);
    j->_lastForce = f;
    j->_lastTorque = t;
    if (breakable && (f > j->breakForce || t > j->breakTorque)) {
      // Only noted here: DestroyJoint erases from the list this loop is walking, and handlers must
      // not run yet. Dispatch does both.
      j->_broken = true;
      broken.push_back(j);
    } else if (f > yield && !j->_yielding) {
      j->_Yield(*this);
    }
  }
  for (auto* j : joints)
    if (!j->_broken && j->_joint && j->_joint->GetBodyA()->IsEnabled() && j->_joint->GetBodyB()->IsEnabled()) j->_PostStep(dt);
  written.clear();
  auto writeBack = [&](PhysicsBody* pb) {
    b2Body* body = pb->_body;
    if (pb->_moving) {
      // The velocity was set only to reach the move target in this step; left in place it would
      // carry the body on past it.
      body->SetLinearVelocity(b2Vec2_zero);
      body->SetAngularVelocity(0);
      pb->_moving = false;
    }
    if (pb->_applied.freeze & (kFreezeX | kFreezeY)) {
      b2Vec2 p = body->GetPosition();
      b2Vec2 v = body->GetLinearVelocity();
      bool fix = false;
      if ((pb->_applied.freeze & kFreezeX) && p.x != pb->_frozenPos.x) p.x = pb->_frozenPos.x, v.x = 0, fix = true;
      if ((pb->_applied.freeze & kFreezeY) && p.y != pb->_frozenPos.y) p.y = pb->_frozenPos.y, v.y = 0, fix = true;
      if (fix) {
        body->SetTransform(p, body->GetAngle());
        body->SetLinearVelocity(v);
      }
    }
    // A sleeping body has not moved, but a nested one must still be written: its parent's
    // write-back has just carried its transform along.
    if (!body->IsAwake() && !pb->_drivenAncestor) return;
    const b2Vec2& p = body->GetPosition();
    float a = body->GetAngle();
    if (!pb->_drivenAncestor && p.x == pb->_lastPos.x && p.y == pb->_lastPos.y && a == pb->_lastAngle) return;
    pb->_lastPos = V(p);
    pb->_lastAngle = a;
    // Rotation about z by the body's turn since the reference pose (sin/cos of the half angle
    // from Box2D's own rotation; the transform normalises what it stores).
    b2Rot r = body->GetTransform().q;
    if (!pb->_refTrig) {
      pb->_refCos = Mathf::Cos(pb->_refAngle);
      pb->_refSin = Mathf::Sin(pb->_refAngle);
      pb->_refTrig = true;
    }
    float c = r.c * pb->_refCos + r.s * pb->_refSin;  // cos(a - a0)
    float sn = r.s * pb->_refCos - r.c * pb->_refSin;  // sin(a - a0)
    Quat turn;
    float w = std::sqrt(std::max(0.f, 0.5f * (1 + c)));
    // Gets the half angle without trigonometry: for a quarter turn c = 0 and sn = 1, so w = 0.707
    // and z = 0.5 / 0.707 = 0.707. Near a half turn w approaches zero and the division loses its
    // precision, so the angle itself is used.
    if (w > 1e-3f)
      turn = {0, 0, 0.5f * sn / w, w};
    else
      turn = RotZ(a - pb->_refAngle);
    pb->transform().SetPositionAndRotation(Vec3(p.x, p.y, pb->_z), turn * pb->_refRot);
    written.push_back(pb);
  };
  for (auto* pb : active)
    if (!pb->_drivenAncestor) writeBack(pb);
  for (auto* pb : nested) writeBack(pb);
  // Versions are read once all bodies are written, because writing a parent can change the world
  // version of a child. A stale number would make the next step take our own write-back for a move
  // from outside.
  for (auto* pb : written) pb->_syncedVersion = pb->transform().worldVersion();
  ManualTriggers();
}

void World::Step(float dt) {
  if (!world || dt <= 0) return;
  lastDt = dt;
  PreStep(dt);
  int vi = kind == 0 ? Physics::velocityIterations : Physics2D::velocityIterations;
  int pi = kind == 0 ? Physics::positionIterations : Physics2D::positionIterations;
  FrameProfile* p = Engine::Get().profile;
  const double t0 = p ? Now() : 0;
  world->Step(dt, std::max(1, vi), std::max(1, pi));
  if (p) p->physicsLibrarySeconds += Now() - t0;
  PostStep(dt);
}

// ---------------------------------------------------------------- dispatch

void World::Dispatch() {
  if (!world) return;
  // Broken joints: gone before anyone hears of contacts; their objects are told once.
  if (!broken.empty()) {
    auto list = broken;
    broken.clear();
    for (auto* j : list) {
      // A joint destroyed by an earlier handler in this list has no Box2D joint any more and is
      // passed over.
      if (!j->_joint) continue;
      // Reports the force if that exceeded its limit, otherwise the torque: a force of 50 against
      // a limit of 40 reports 50.
      float measured = j->_lastForce > j->breakForce ? j->_lastForce : j->_lastTorque;
      DestroyJoint(j);
      SendTo(j->gameObject(), [&](Component* c) { c->OnJointBreak(measured); });
      Object::Destroy(j);
    }
  }
  events.clear();
  if (pairs.empty() && ended.empty()) return;
  for (auto& p : pairs) {
    if (!p.a || !p.b) continue;
    Event e;
    e.trigger = p.trigger;
    e.a = p.a;
    e.b = p.b;
    // The first dispatch after a pair began reports an enter, each later one a stay with the
    // current velocities.
    if (p.fresh) {
      e.type = kEnter;
      e.relVel = p.relVel;
      p.fresh = false;
    } else {
      if (kind == 1) continue;  // the 2D world only reports enters
      e.type = kStay;
      e.relVel = V(p.fb->GetBody()->GetLinearVelocity() - p.fa->GetBody()->GetLinearVelocity());
    }
    if (!p.trigger && p.contact) {
      b2WorldManifold wm;
      p.contact->GetWorldManifold(&wm);
      e.count = p.contact->GetManifold()->pointCount;
      e.normal = V(wm.normal);
      for (int i = 0; i < e.count; ++i) {
        e.points[i] = V(wm.points[i]);
        e.separations[i] = wm.separations[i];
      }
    }
    events.push_back(e);
  }
  for (auto& p : ended) {
    if (!p.a || !p.b) continue;
    Event e;
    e.trigger = p.trigger;
    e.a = p.a;
    e.b = p.b;
    e.relVel = p.relVel;
    // A pair that began and ended between two dispatches still gets its enter first, so the main
    // world's exits have a matching enter. It carries no contact points, since the contact is
    // gone.
    if (p.fresh) {
      e.type = kEnter;
      events.push_back(e);
    }
    if (kind == 1) continue;
    e.type = kExit;
    events.push_back(e);
  }
  // Emptied before any handler runs, so pairs that handlers end are kept for the next Dispatch.
  ended.clear();
  // Handlers may deactivate or destroy objects, or end more pairs; events refer to shapes that
  // Forget() clears, and every receiver is checked before each call.
  for (size_t i = 0; i < events.size(); ++i) {
    Event e = events[i];
    Deliver(e, true);
    // Handlers of the first side may have destroyed either shape. Forget clears the stored event,
    // not the local copy, so both pointers are read again.
    e.a = events[i].a;
    e.b = events[i].b;
    Deliver(e, false);
  }
  events.clear();
}

void World::Deliver(const Event& e, bool sideA) {
  PhysicsShape* self = sideA ? e.a : e.b;
  PhysicsShape* other = sideA ? e.b : e.a;
  if (!self || !other) return;
  GameObject* go1 = self->gameObject();
  // The object holding the body hears of the contact as well as the object holding the shape, but
  // only once if they are the same.
  GameObject* go2 = self->_attached ? self->_attached->gameObject() : nullptr;
  if (go2 == go1) go2 = nullptr;
  // Both values are turned to the receiver's view: the other's velocity minus its own, and a
  // normal pointing from the other towards it. If A moves right at 3 into a resting B, A gets
  // velocity (-3, 0) and normal (-1, 0).
  Vec2 rel = sideA ? e.relVel : -e.relVel;
  Vec2 n = sideA ? -e.normal : e.normal;
  if (kind == 0) {
    auto* otherC = static_cast<Collider*>(other);
    if (e.trigger) {
      auto call = [&](Component* c) {
        if (e.type == kEnter)
          c->OnTriggerEnter(*otherC);
        else if (e.type == kStay)
          c->OnTriggerStay(*otherC);
        else
          c->OnTriggerExit(*otherC);
      };
      SendTo(go1, call);
      SendTo(go2, call);
      return;
    }
    Collision col;
    col.collider = otherC;
    col.rigidbody = other->_attached ? static_cast<Rigidbody*>(other->_attached) : nullptr;
    col.gameObject = other->gameObject();
    // The transform is that of the other side's body when it has one, while gameObject stays the
    // one that holds the shape.
    col.transform = col.rigidbody ? &col.rigidbody->gameObject()->transform : &other->gameObject()->transform;
    col.relativeVelocity = Vec3(rel.x, rel.y, 0);
    col.contacts.count = e.count;
    for (int i = 0; i < e.count; ++i) {
      ContactPoint& cp = col.contacts.items[i];
      cp.point = Vec3(e.points[i].x, e.points[i].y, 0);
      cp.normal = Vec3(n.x, n.y, 0);
      cp.separation = e.separations[i];
      cp.thisCollider = static_cast<Collider*>(self);
      cp.otherCollider = otherC;
    }
    auto call = [&](Component* c) {
      if (e.type == kEnter)
        c->OnCollisionEnter(col);
      else if (e.type == kStay)
        c->OnCollisionStay(col);
      else
        c->OnCollisionExit(col);
    };
    SendTo(go1, call);
    SendTo(go2, call);
  } else {
    if (e.type != kEnter) return;
    auto* otherC = static_cast<Collider2D*>(other);
    if (e.trigger) {
      auto call = [&](Component* c) { c->OnTriggerEnter2D(*otherC); };
      SendTo(go1, call);
      SendTo(go2, call);
      return;
    }
    Collision2D col;
    col.collider = otherC;
    col.otherCollider = static_cast<Collider2D*>(self);
    col.rigidbody = other->_attached ? static_cast<Rigidbody2D*>(other->_attached) : nullptr;
    col.gameObject = other->gameObject();
    col.transform = col.rigidbody ? &col.rigidbody->gameObject()->transform : &other->gameObject()->transform;
    col.relativeVelocity = rel;
    col.contactCount = e.count;
    for (int i = 0; i < e.count; ++i) col.contacts[i] = {e.points[i], n, e.separations[i]};
    auto call = [&](Component* c) { c->OnCollisionEnter2D(col); };
    SendTo(go1, call);
    SendTo(go2, call);
  }
}

// ---------------------------------------------------------------- queries

bool World::Raycast(Vec2 origin, Vec2 dir, float maxDistance, int layerMask, b2Fixture*& fixture, Vec2& point,
                    Vec2& normal, float& distance) {
  fixture = nullptr;
  if (!world) return false;
  Flush(true);
  float len = dir.magnitude();
  // Written as negated comparisons so that NaN is refused along with zero and negative values.
  if (!(len > 1e-8f) || !(maxDistance > 0)) return false;
  Vec2 d = dir / len;
  // Box2D needs a finite end point, so unlimited rays stop at a million units. The fraction of a
  // hit refers to this reach, not to maxDistance.
  float reach = std::isfinite(maxDistance) ? std::min(maxDistance, 1e6f) : 1e6f;
  struct Cb final : b2RayCastCallback, b2QueryCallback {
    uint32_t mask;
    b2Fixture* best = nullptr;
    b2Vec2 p, n;
    float frac = 1;
    b2Vec2 from, to;
    bool Wanted(b2Fixture* f) const {
      if (f->IsSensor()) return false;
      PhysicsShape* s = ShapeOf(f);
      return s && ((mask >> (s->gameObject()->layer & 31)) & 1u);
    }
    float ReportFixture(b2Fixture* f, const b2Vec2& pt, const b2Vec2& nrm, float fraction) override {
      // Returning -1 tells Box2D to ignore the fixture and go on with the ray unchanged. Returning
      // the fraction instead shortens the ray, so later reports can only be nearer.
      if (!Wanted(f) || IsRounded(f)) return -1;  // rounded ones are tested below
      best = f;
      p = pt;
      n = nrm;
      frac = fraction;
      return fraction;
    }
    // Box2D's polygon ray test ignores the rounding; capsules get an exact test here.
    bool ReportFixture(b2Fixture* f) override {
      if (!IsRounded(f) || !Wanted(f)) return true;
      float t;
      b2Vec2 nrm;
      // A capsule wins only if it is nearer than the best hit so far, whether that was an ordinary
      // shape or another capsule.
      if (RayRounded(f, from, to, t, nrm) && t < frac) {
        best = f;
        frac = t;
        p = from + t * (to - from);
        n = nrm;
      }
      return true;
    }
  } cb;
  cb.mask = (uint32_t)layerMask;
  b2Vec2 a = B(origin);
  b2Vec2 b = B(origin + d * reach);
  cb.from = a;
  cb.to = b;
  world->RayCast(static_cast<b2RayCastCallback*>(&cb), a, b);
  if (roundedFixtures > 0) {
    // Capsules beyond the nearest ordinary hit cannot win, so the box covers only the way up to
    // it: with reach 10 and a hit at 0.3, just the first 3 units.
    b2Vec2 end = a + cb.frac * (b - a);
    b2AABB box;
    box.lowerBound = b2Min(a, end);
    box.upperBound = b2Max(a, end);
    world->QueryAABB(static_cast<b2QueryCallback*>(&cb), box);
  }
  if (!cb.best) return false;
  fixture = cb.best;
  point = V(cb.p);
  normal = V(cb.n);
  distance = cb.frac * reach;
  return true;
}

}  // namespace engine::physics_detail
