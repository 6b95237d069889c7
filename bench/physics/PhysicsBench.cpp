// Physics layer benchmark: one scene built twice, through the engine's components and in raw
// Box2D, stepped at the game's fixed step. The scene: ragdolls of 14 parts with 13 sprung,
// limited hinges, 20 static obstacles, and (in the full scene) 100 small bouncing projectiles
// and 30 kinematic movers. The figures scene adds two animated figures standing on the ground
// (the pusher, and the ragdoll before the strike): 14 kinematic parts each, hinged as a ragdoll,
// whose poses an animation sets every step, which moves each part by a teleport as the game's
// animator does. Our side includes the frame loop, the movers' FixedUpdate, the figures' pose
// writes, contact dispatch to a listener on every body part, and transform write-back; the raw
// side does the same simulation work by hand (springs, mover velocities, a SetTransform per
// animated part, a begin-contact counter).
//
// Each benchmark iteration builds the scene afresh (untimed) and times 200 steps (4 s of game
// time) from it, so sleeping bodies do not flatter either side. The last line printed is
// "overhead ratio: X.XX" (ours / raw per step, full scene).
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "game/flow/PhysicsNames.h"  // the game's layers, so the scene is layered as a level is

using namespace engine;

namespace {

constexpr float kDt = 0.02f;
constexpr int kStepsPerRun = 200;

// ---------------------------------------------------------------- the scene, as data

struct Rng {
  uint32_t s;
  float Next() {  // [0, 1)
    s = s * 1664525u + 1013904223u;
    return (float)(s >> 8) / 16777216.f;
  }
  float Range(float a, float b) { return a + (b - a) * Next(); }
};

struct BodyDef {
  Vec2 pos, half;  // box half extents, or radius in half.x for a circle
  bool circle = false;
  float mass = 1;
  Vec2 vel;
  int parent = -1;  // ragdoll index of the part it hangs from
  Vec2 anchor;      // world
  float lo = 0, hi = 0;  // degrees
  bool kinematic = false;
  bool isStatic = false;
  int figure = -1;  // the animated figure it belongs to (its pose comes from FigurePose)
  int part = 0;     // its index in the figure
  Vec2 offset;      // from the figure's feet
  float restitution = 0;
  int layer = 0;
};

struct SceneDef {
  std::vector<BodyDef> bodies;
  std::vector<int> ragdollStart;  // first body of each ragdoll (14 in a row)
  std::vector<int> movers;
  std::vector<Vec2> moverCenter;
  std::vector<Vec2> figureFeet;
};

void AddRagdoll(SceneDef& s, Vec2 o, Rng& rng, int figure = -1) {
  struct P {
    float x, y, hx, hy;
    bool circle;
    int parent;
    float ax, ay, lim;
  } parts[14] = {
      {0, 1.75f, 0.15f, 0, true, 1, 0, 1.57f, 40},               // 0 head
      {0, 1.2f, 0.15f, 0.35f, false, -1, 0, 0, 0},                // 1 root
      {-0.25f, 1.35f, 0.05f, 0.15f, false, 1, -0.25f, 1.5f, 60},  // arm
      {-0.25f, 1.05f, 0.05f, 0.15f, false, 2, -0.25f, 1.2f, 50},
      {-0.25f, 0.8f, 0.05f, 0.1f, false, 3, -0.25f, 0.9f, 30},
      {0.25f, 1.35f, 0.05f, 0.15f, false, 1, 0.25f, 1.5f, 60},    // arm
      {0.25f, 1.05f, 0.05f, 0.15f, false, 5, 0.25f, 1.2f, 50},
      {0.25f, 0.8f, 0.05f, 0.1f, false, 6, 0.25f, 0.9f, 30},
      {-0.1f, 0.66f, 0.06f, 0.18f, false, 1, -0.1f, 0.85f, 45},   // leg
      {-0.1f, 0.3f, 0.06f, 0.17f, false, 8, -0.1f, 0.48f, 45},
      {-0.05f, 0.07f, 0.1f, 0.04f, false, 9, -0.1f, 0.12f, 20},
      {0.1f, 0.66f, 0.06f, 0.18f, false, 1, 0.1f, 0.85f, 45},     // leg
      {0.1f, 0.3f, 0.06f, 0.17f, false, 11, 0.1f, 0.48f, 45},
      {0.15f, 0.07f, 0.1f, 0.04f, false, 12, 0.1f, 0.12f, 20},
  };
  int first = (int)s.bodies.size();
  if (figure < 0) s.ragdollStart.push_back(first);
  Vec2 kick{rng.Range(-4, 4), rng.Range(2, 8)};
  for (auto& p : parts) {
    BodyDef b;
    b.pos = o + Vec2(p.x, p.y);
    b.half = {p.hx, p.hy};
    b.circle = p.circle;
    b.mass = p.circle ? 1.5f : 0.5f + 4 * p.hx * p.hy * 10;
    b.vel = kick;
    b.parent = p.parent < 0 ? -1 : first + p.parent;
    b.anchor = o + Vec2(p.ax, p.ay);
    b.lo = -p.lim;
    b.hi = p.lim * 0.7f;
    b.layer = Layers::RagdollPart;
    if (figure >= 0) {
      b.kinematic = true;
      b.figure = figure;
      b.part = (int)(&p - parts);
      b.offset = {p.x, p.y};
      b.layer = figure == 0 ? Layers::Pusher : Layers::RagdollPart;
    }
    s.bodies.push_back(b);
  }
}

// Scenes: 0 ragdolls only, 1 with projectiles and movers, 2 with two animated figures.
enum Extras { kNone = 0, kShotsAndMovers = 1, kFigures = 2 };

SceneDef MakeScene(int ragdolls, int extras) {
  SceneDef s;
  Rng rng{12345u + (uint32_t)ragdolls};
  float half = std::max(30.f, ragdolls * 0.6f + 5);
  auto wall = [&](Vec2 p, Vec2 h) {
    BodyDef b;
    b.pos = p;
    b.half = h;
    b.isStatic = true;
    b.layer = Layers::Ground;
    s.bodies.push_back(b);
  };
  wall({0, -0.5f}, {half + 1, 0.5f});
  wall({-half - 0.5f, 10}, {0.5f, 10});
  wall({half + 0.5f, 10}, {0.5f, 10});
  wall({0, 20.5f}, {half + 1, 0.5f});
  for (int i = 0; i < 16; ++i) wall({rng.Range(-half + 2, half - 2), rng.Range(3, 16)}, {rng.Range(0.3f, 1.5f), rng.Range(0.2f, 0.6f)});
  for (int i = 0; i < ragdolls; ++i) AddRagdoll(s, {-half + 2 + (2 * half - 4) * ((i + 0.5f) / ragdolls), 1.f + (i % 3) * 0.5f}, rng);
  if (extras == kFigures) {
    // Apart from the ragdoll's fall, as the pusher and the waiting ragdoll stand before a strike.
    for (int f = 0; f < 2; ++f) {
      Vec2 feet{-half + 4 + 2.5f * f, 0};
      s.figureFeet.push_back(feet);
      AddRagdoll(s, feet, rng, f);
    }
  }
  if (extras == kShotsAndMovers) {
    for (int i = 0; i < 100; ++i) {
      BodyDef b;
      b.pos = {rng.Range(-half + 1, half - 1), rng.Range(2, 18)};
      b.half = {0.08f, 0};
      b.circle = true;
      b.mass = 0.05f;
      float a = rng.Range(0, 6.283f), v = rng.Range(5, 15);
      b.vel = {v * std::cos(a), v * std::sin(a)};
      b.restitution = 0.8f;
      b.layer = Layers::Projectile;
      s.bodies.push_back(b);
    }
    for (int i = 0; i < 30; ++i) {
      BodyDef b;
      b.pos = {rng.Range(-half + 3, half - 3), rng.Range(1, 15)};
      b.half = {0.2f, 0.2f};
      b.kinematic = true;
      s.movers.push_back((int)s.bodies.size());
      s.moverCenter.push_back(b.pos);
      s.bodies.push_back(b);
    }
  }
  return s;
}

Vec2 MoverAt(Vec2 center, int i, int step) {
  float t = step * kDt;
  return center + Vec2(1.5f * std::sin(3.1416f * t + i), 0.5f * std::cos(2.f * t + i));
}

// An idle animation: the figure sways about its feet and each part turns a little about its own
// centre (radians).
struct Pose {
  Vec2 p;
  float angle;
};
Pose FigurePose(Vec2 feet, Vec2 offset, int figure, int part, int step) {
  float t = step * kDt;
  float sway = 0.12f * std::sin(2.2f * t + figure);
  float c = std::cos(sway), sn = std::sin(sway);
  Vec2 p = feet + Vec2(c * offset.x - sn * offset.y, sn * offset.x + c * offset.y);
  return {p, sway + 0.2f * std::sin(3.f * t + part)};
}

constexpr float kSpring = 50, kDamper = 1;

// ---------------------------------------------------------------- raw Box2D

struct Raw final : b2ContactListener {
  b2World world{{0, -9.81f}};
  std::vector<b2Body*> bodies;
  std::vector<b2RevoluteJoint*> joints;
  std::vector<int> movers;
  std::vector<Vec2> moverCenter;
  struct Animated {
    b2Body* body;
    Vec2 feet, offset;
    int figure, part;
  };
  std::vector<Animated> animated;
  int begins = 0;
  int step = 0;

  void BeginContact(b2Contact*) override { ++begins; }

  explicit Raw(const SceneDef& s) {
    world.SetContactListener(this);
    // Built in the order the engine layer builds it (moving bodies as their components come
    // up, then each collider in object order, a static body for those without one), so that
    // both sides run the very same simulation.
    bodies.assign(s.bodies.size(), nullptr);
    for (int pass = 0; pass < 2; ++pass)
      for (size_t i = 0; i < s.bodies.size(); ++i) {
        const BodyDef& d = s.bodies[i];
        if (d.isStatic != (pass == 1)) continue;
        b2BodyDef bd;
        bd.type = d.isStatic ? b2_staticBody : d.kinematic ? b2_kinematicBody : b2_dynamicBody;
        bd.position = {d.pos.x, d.pos.y};
        bd.angularDamping = d.isStatic ? 0 : 0.05f;
        if (!d.isStatic && !d.kinematic) bd.linearVelocity = {d.vel.x, d.vel.y};
        bodies[i] = world.CreateBody(&bd);
      }
    for (size_t i = 0; i < s.bodies.size(); ++i) {
      const BodyDef& d = s.bodies[i];
      b2FixtureDef fd;
      b2CircleShape c;
      b2PolygonShape p;
      if (d.circle) {
        c.m_radius = d.half.x;
        fd.shape = &c;
      } else {
        b2Vec2 v[4] = {{-d.half.x, -d.half.y}, {d.half.x, -d.half.y}, {d.half.x, d.half.y}, {-d.half.x, d.half.y}};
        p.Set(v, 4);
        fd.shape = &p;
      }
      fd.density = 1;
      fd.friction = 0.6f;
      fd.restitution = d.restitution;
      bodies[i]->CreateFixture(&fd);
    }
    for (size_t i = 0; i < s.bodies.size(); ++i) {
      const BodyDef& d = s.bodies[i];
      b2Body* b = bodies[i];
      if (b->GetType() != b2_dynamicBody) continue;
      b->ResetMassData();
      b2MassData md;
      b->GetMassData(&md);
      float i0 = md.I - md.mass * b2Dot(md.center, md.center);
      md.I = i0 * (d.mass / md.mass) + d.mass * b2Dot(md.center, md.center);
      md.mass = d.mass;
      b->SetMassData(&md);
    }
    for (size_t i = 0; i < s.bodies.size(); ++i) {
      const BodyDef& d = s.bodies[i];
      if (d.parent < 0) continue;
      b2RevoluteJointDef jd;
      jd.Initialize(bodies[(size_t)d.parent], bodies[i], {d.anchor.x, d.anchor.y});
      jd.enableLimit = true;
      jd.lowerAngle = d.lo * (b2_pi / 180);
      jd.upperAngle = d.hi * (b2_pi / 180);
      joints.push_back(static_cast<b2RevoluteJoint*>(world.CreateJoint(&jd)));
    }
    movers = s.movers;
    moverCenter = s.moverCenter;
    for (size_t i = 0; i < s.bodies.size(); ++i) {
      const BodyDef& d = s.bodies[i];
      if (d.figure >= 0) animated.push_back({bodies[i], s.figureFeet[(size_t)d.figure], d.offset, d.figure, d.part});
    }
  }

  static float InvI(b2Body* b) {
    if (b->GetType() != b2_dynamicBody) return 0;
    b2Vec2 lc = b->GetLocalCenter();
    float i = b->GetInertia() - b->GetMass() * b2Dot(lc, lc);
    return i > 0 ? 1 / i : 0;
  }

  void Step() {
    for (size_t i = 0; i < movers.size(); ++i) {
      b2Body* b = bodies[(size_t)movers[i]];
      Vec2 to = MoverAt(moverCenter[i], (int)i, step + 1);
      b2Vec2 p = b->GetPosition();
      b->SetLinearVelocity((1.f / kDt) * (b2Vec2(to.x, to.y) - p));
    }
    for (const Animated& a : animated) {
      Pose q = FigurePose(a.feet, a.offset, a.figure, a.part, step + 1);
      a.body->SetTransform({q.p.x, q.p.y}, q.angle);
    }
    for (auto* j : joints) {
      b2Body* a = j->GetBodyA();
      b2Body* b = j->GetBodyB();
      float ia = InvI(a), ib = InvI(b);
      if (ia + ib <= 0) continue;
      float ieff = 1 / (ia + ib);
      float x = j->GetJointAngle(), w = j->GetJointSpeed();
      float w2 = (ieff * w - kDt * kSpring * x) / (ieff + kDt * kDamper + kDt * kDt * kSpring);
      float imp = ieff * (w2 - w);
      b->ApplyAngularImpulse(imp, false);
      a->ApplyAngularImpulse(-imp, false);
    }
    world.Step(kDt, 8, 3);
    ++step;
  }
};

// ---------------------------------------------------------------- through the engine

struct PartListener : Component {
  int hits = 0;
  void OnCollisionEnter(const Collision& c) override { hits += c.relativeVelocity.sqrMagnitude() > 1 ? 1 : 0; }
  void OnCollisionStay(const Collision&) override {}
  unsigned frameCalls() const override { return 0; }
};

struct Mover : Component {
  Vec2 center;
  int index = 0;
  int step = 0;
  Rigidbody* rb = nullptr;
  void FixedUpdate() override { rb->MovePosition(Vec3(MoverAt(center, index, ++step))); }
  unsigned frameCalls() const override { return kFixedUpdate; }
};

// Sets its object's pose every step, as an animation clip does.
struct Animated : Component {
  Vec2 feet, offset;
  int figure = 0, part = 0, step = 0;
  void FixedUpdate() override {
    Pose q = FigurePose(feet, offset, figure, part, ++step);
    transform().SetPositionAndRotation(Vec3(q.p), Quat::Euler(0, 0, q.angle * (180.f / 3.14159265f)));
  }
  unsigned frameCalls() const override { return kFixedUpdate; }
};

void BuildOurs(const SceneDef& s) {
  std::vector<GameObject*> objs;
  // Built inactive and switched on at the end, as content is.
  auto* root = GameObject::Create("scene");
  root->SetActive(false);
  for (size_t i = 0; i < s.bodies.size(); ++i) {
    const BodyDef& d = s.bodies[i];
    auto* go = GameObject::Create("b" + std::to_string(i), &root->transform);
    go->layer = d.layer;
    go->transform.SetPosition(Vec3(d.pos));
    Collider* col;
    if (d.circle) {
      auto* c = go->AddComponent<SphereCollider>();
      c->radius = d.half.x;
      col = c;
    } else {
      auto* c = go->AddComponent<BoxCollider>();
      c->size = {2 * d.half.x, 2 * d.half.y, 1};
      col = c;
    }
    col->bounciness = d.restitution;
    if (!d.isStatic) {
      auto* rb = go->AddComponent<Rigidbody>();
      rb->mass = d.mass;
      rb->isKinematic = d.kinematic;
      if (d.layer == Layers::RagdollPart) go->AddComponent<PartListener>();
    }
    objs.push_back(go);
  }
  for (size_t i = 0; i < s.bodies.size(); ++i) {
    const BodyDef& d = s.bodies[i];
    if (d.parent < 0) continue;
    auto* h = objs[i]->AddComponent<HingeJoint>();
    h->connectedBody = objs[(size_t)d.parent]->GetComponent<Rigidbody>()->ref<Rigidbody>();
    h->anchor = Vec3(d.anchor - d.pos);
    h->useLimits = true;
    h->limits = {d.lo, d.hi};
    h->useSpring = true;
    h->spring = {kSpring, kDamper, 0};
  }
  for (size_t i = 0; i < s.movers.size(); ++i) {
    auto* m = objs[(size_t)s.movers[i]]->AddComponent<Mover>();
    m->center = s.moverCenter[i];
    m->index = (int)i;
    m->rb = m->GetComponent<Rigidbody>();
  }
  for (size_t i = 0; i < s.bodies.size(); ++i) {
    const BodyDef& d = s.bodies[i];
    if (d.figure < 0) continue;
    auto* a = objs[i]->AddComponent<Animated>();
    a->feet = s.figureFeet[(size_t)d.figure];
    a->offset = d.offset;
    a->figure = d.figure;
    a->part = d.part;
  }
  root->SetActive(true);
  for (size_t i = 0; i < s.bodies.size(); ++i)
    if (auto* rb = objs[i]->GetComponent<Rigidbody>(); rb && !s.bodies[i].kinematic) rb->SetVelocity(Vec3(s.bodies[i].vel));
}

struct Result {
  double rawUs = 0, oursUs = 0, ratio = 0;  // best run of each side; median of paired ratios
};
std::map<std::string, Result> g_results;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n == 0 ? 0 : (n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]));
}

// Each iteration runs the same scene both ways, one right after the other, so that the load of
// a shared machine hits both alike; the ratio is the median of the paired runs.
void BM_Step(benchmark::State& state) {
  int n = (int)state.range(0);
  int extras = (int)state.range(1);
  SceneDef s = MakeScene(n, extras);
  double bestRaw = 1e30, bestOurs = 1e30;
  std::vector<double> ratios;
  for (auto _ : state) {
    double tRaw, tOurs;
    {
      Raw raw(s);
      auto t0 = std::chrono::steady_clock::now();
      for (int i = 0; i < kStepsPerRun; ++i) raw.Step();
      tRaw = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      benchmark::DoNotOptimize(raw.begins);
    }
    {
      Engine::Get().Reset();
      Time::fixedDeltaTime = kDt;
      BuildOurs(s);
      Engine::Get().RunFrame(0);  // Start() outside the timing
      auto t0 = std::chrono::steady_clock::now();
      for (int i = 0; i < kStepsPerRun; ++i) Engine::Get().RunFrame(kDt);
      tOurs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      Engine::Get().Reset();
    }
    state.SetIterationTime(tOurs);
    bestRaw = std::min(bestRaw, tRaw);
    bestOurs = std::min(bestOurs, tOurs);
    ratios.push_back(tOurs / tRaw);
  }
  Result r{bestRaw / kStepsPerRun * 1e6, bestOurs / kStepsPerRun * 1e6, Median(ratios)};
  state.counters["raw_us_per_step"] = r.rawUs;
  state.counters["ours_us_per_step"] = r.oursUs;
  state.counters["ratio"] = r.ratio;
  g_results[std::to_string(n) + (extras == kShotsAndMovers ? "/full" : extras == kFigures ? "/figures" : "")] = r;
}

}  // namespace

BENCHMARK(BM_Step)->Args({1, 1})->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Step)->Args({1, 2})->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Step)->Args({1, 0})->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Step)->Args({10, 0})->Iterations(25)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Step)->Args({100, 0})->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

namespace {
// Both sides must simulate the same thing for the comparison to mean anything.
double RawChecksum(const SceneDef& s) {
  Raw r(s);
  for (int i = 0; i < kStepsPerRun; ++i) r.Step();
  double sum = 0;
  for (auto* b : r.bodies) sum += b->GetPosition().x * 3 + b->GetPosition().y * 7;
  return sum;
}
double OurChecksum(const SceneDef& s) {
  Engine::Get().Reset();
  Time::fixedDeltaTime = kDt;
  BuildOurs(s);
  Engine::Get().RunFrame(0);
  for (int i = 0; i < kStepsPerRun; ++i) Engine::Get().RunFrame(kDt);
  double sum = 0;
  GameObject* root = Object::Find("scene");
  for (int i = 0; i < root->transform.childCount(); ++i) {
    auto* rb = root->transform.GetChild(i)->gameObject()->GetComponent<Rigidbody>();
    Vec3 p = rb ? rb->position() : root->transform.GetChild(i)->position();
    sum += p.x * 3 + p.y * 7;
  }
  Engine::Get().Reset();
  return sum;
}
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::fflush(stdout);
  for (auto [n, extras, what] : {std::tuple{1, (int)kShotsAndMovers, "1 ragdoll + shots and movers"},
                                  std::tuple{1, (int)kFigures, "1 ragdoll + animated figures"},
                                  std::tuple{10, (int)kNone, "10 ragdolls"}}) {
    SceneDef s = MakeScene(n, extras);
    std::printf("same simulation on both sides (%s): position checksums %.6f / %.6f\n", what, RawChecksum(s),
                OurChecksum(s));
  }
  std::printf("\nper fixed step, us (best of the runs)        raw Box2D      ours   ratio (median of pairs)\n");
  const char* rows[] = {"1/full", "1/figures", "1", "10", "100"};
  const char* names[] = {"1 ragdoll + 20 static + 100 shots + 30 movers", "1 ragdoll + 20 static + 2 animated figures",
                         "1 ragdoll + 20 static", "10 ragdolls + 20 static", "100 ragdolls + 20 static"};
  for (int i = 0; i < 5; ++i) {
    auto it = g_results.find(rows[i]);
    if (it == g_results.end()) continue;
    std::printf("%-46s %9.1f %9.1f   %.2f\n", names[i], it->second.rawUs, it->second.oursUs, it->second.ratio);
  }
  auto full = g_results.find("1/full");
  std::printf("overhead ratio: %.2f\n", full == g_results.end() ? 0.0 : full->second.ratio);
  return 0;
}
