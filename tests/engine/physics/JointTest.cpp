#include <cmath>
#include <limits>

#include "PhysicsFixture.h"

using namespace engine;

namespace {
// A bar hanging from a hinge at its left end, pinned to the world (or to `to`).
HingeJoint* Pendulum(GameObject*& bar, Vec2 pivot, float length = 1, Rigidbody* to = nullptr) {
  bar = GameObject::Create("bar");
  bar->transform.SetPosition(Vec3(pivot.x + length * 0.5f, pivot.y, 0));
  bar->AddComponent<BoxCollider>()->size = {length, 0.1f, 1};
  bar->AddComponent<Rigidbody>();
  auto* h = bar->AddComponent<HingeJoint>();
  h->anchor = {-length * 0.5f, 0, 0};
  if (to) h->connectedBody = to->ref<Rigidbody>();
  return h;
}
}  // namespace

// Limits hold within a small tolerance under gravity and an extra push, both ways.
TEST_F(PhysicsTest, HingeLimitsHoldUnderLoad) {
  struct Case {
    float min, max, push;
  } cases[] = {{-20, 20, -30}, {-45, 10, 30}, {0, 60, 30}};
  for (const Case& c : cases) {
    Fresh();
    GameObject* bar;
    auto* h = Pendulum(bar, {0, 0});
    h->useLimits = true;
    h->limits = {c.min, c.max};
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 150; ++i) {
      bar->GetComponent<Rigidbody>()->AddForceAtPosition({0, c.push, 0}, bar->transform.TransformPoint({0.5f, 0, 0}));
      Steps(1);
      lo = std::min(lo, h->angle());
      hi = std::max(hi, h->angle());
    }
    EXPECT_GE(lo, c.min - 2) << c.min << ".." << c.max;
    EXPECT_LE(hi, c.max + 2) << c.min << ".." << c.max;
    float end = c.push < 0 ? c.min : c.max;  // pushed into one limit and held there
    EXPECT_NEAR(h->angle(), end, 2) << c.min << ".." << c.max;
    Vec3 pivot = bar->transform.TransformPoint({-0.5f, 0, 0});
    EXPECT_NEAR(pivot.x, 0, 0.01f);
    EXPECT_NEAR(pivot.y, 0, 0.01f);
  }
}

// A hinge between two kinematic bodies leaves the solver and comes back with the frame it was made
// in: angles read right meanwhile, the limits still count from the first pose, and switching the
// object off and on while it rests neither loses nor doubles the joint.
TEST_F(PhysicsTest, HingeBetweenKinematicBodiesRestsAndComesBackUnchanged) {
  auto* base = Box("base", {0, 0}, {0.2f, 0.2f}, true);
  Rb(base)->isKinematic = true;
  GameObject* bar;
  auto* h = Pendulum(bar, {0, 0}, 1, Rb(base));
  h->useLimits = true;
  h->limits = {-10, 10};
  Rb(bar)->isKinematic = true;
  Steps(2);
  // Animated while resting: turned by 30 degrees about the pivot.
  bar->transform.SetPositionAndRotation({0.5f * std::cos(0.5236f), 0.5f * std::sin(0.5236f), 0},
                                        Quat::Euler(0, 0, 30));
  Steps(2);
  EXPECT_NEAR(h->angle(), 30, 0.5f);
  bar->SetActive(false);
  Steps(1);
  bar->SetActive(true);
  Steps(1);
  // Struck: dynamic, and the limit from the first pose pulls it back inside 10 degrees.
  Rb(bar)->isKinematic = false;
  Steps(60);
  Vec3 along = bar->transform.right();
  float turned = std::atan2(along.y, along.x) * 57.2958f;  // the base never turned
  EXPECT_LE(turned, 12);
  EXPECT_GE(turned, -12);
  EXPECT_NEAR(h->angle(), turned, 0.5f);
  Vec3 pivot = bar->transform.TransformPoint({-0.5f, 0, 0});
  EXPECT_NEAR(pivot.x, 0, 0.02f);
  EXPECT_NEAR(pivot.y, 0, 0.02f);
  Object::Destroy(bar);
  Steps(2);  // no joint is left behind pointing at the destroyed bar
  Rb(base)->isKinematic = false;
  Steps(2);
}

// A hinge with a yield force holds below it; above it, it stretches, pulling back with at most
// that force, and holds rigidly again once the anchors have met.
TEST_F(PhysicsTest, HingeYieldsUnderOverloadAndRejoins) {
  struct Case {
    float yield;
    float pull;  // downward force on the bar for its first 10 steps
    bool stretchesAtAll, stillStretchedAtEnd;
    float distance = std::numeric_limits<float>::infinity();
  } cases[] = {
      {std::numeric_limits<float>::infinity(), 300, false, false},  // rigid
      {80, 0, false, false},                                        // its weight (and the jolt at the limit) below
      {4, 0, true, true},                                           // cannot hold its own weight
      {40, 100, true, false},                                       // torn loose by a pull, then back
      {40, 100, true, true, 0.05f},  // the same pull past its yield distance: it lets go
  };
  for (const Case& c : cases) {
    Fresh();
    auto* base = Box("base", {0, 0}, {0.2f, 0.2f}, true);
    Rb(base)->isKinematic = true;
    GameObject* bar;
    auto* h = Pendulum(bar, {0, 0}, 1, Rb(base));
    h->yieldForce = c.yield;
    h->yieldDistance = c.distance;
    Rb(bar)->mass = 1;
    h->useLimits = true;
    h->limits = {-5, 5};
    Steps(5);
    bool stretched = false;
    float most = 0;
    for (int i = 0; i < 250; ++i) {
      if (i < 10 && c.pull > 0) Rb(bar)->AddForce({0, -c.pull, 0});
      Steps(1);
      stretched = stretched || h->stretching();
      most = std::max(most, h->stretch());
    }
    EXPECT_EQ(stretched, c.stretchesAtAll) << c.yield << " " << c.pull;
    EXPECT_EQ(h->stretching(), c.stillStretchedAtEnd) << c.yield << " " << c.pull;
    Vec3 pivot = bar->transform.TransformPoint({-0.5f, 0, 0});
    if (c.stillStretchedAtEnd) {
      EXPECT_GT(h->stretch(), 0.5f) << c.yield;  // falling away
    } else {
      EXPECT_NEAR(pivot.x, 0, 0.03f) << c.yield << " " << c.pull;
      EXPECT_NEAR(pivot.y, 0, 0.03f) << c.yield << " " << c.pull;
      EXPECT_LE(h->angle(), 8) << c.yield << " " << c.pull;  // the limits hold again
      EXPECT_GE(h->angle(), -8) << c.yield << " " << c.pull;
    }
    if (c.stretchesAtAll && !c.stillStretchedAtEnd) {
      EXPECT_GT(most, 0.05f);
    }
  }
}

// A bouncy limit sends the joint back the way it came; a dead one holds it there.
TEST_F(PhysicsTest, HingeLimitBounciness) {
  for (float bounciness : {0.f, 0.8f}) {
    Fresh();
    Physics::gravity = {0, 0, 0};
    GameObject* bar;
    auto* h = Pendulum(bar, {0, 0});
    h->useLimits = true;
    h->limits = {-10, 10, bounciness, 1};
    bar->GetComponent<Rigidbody>()->angularDrag = 0;
    Steps(1);
    bar->GetComponent<Rigidbody>()->SetAngularVelocity({0, 0, 3});
    Steps(1);
    float in = h->velocity();  // into the upper limit
    ASSERT_GT(in, 20);
    float lowest = 0;
    for (int i = 0; i < 20; ++i) {
      Steps(1);
      lowest = std::min(lowest, h->velocity());
    }
    if (bounciness > 0)
      EXPECT_NEAR(lowest, -bounciness * in, 0.05f * in) << "bounced back";
    else
      EXPECT_GT(lowest, -5.f) << "no bounce";
    EXPECT_LE(h->angle(), 12.f);
    EXPECT_GE(h->angle(), -12.f);
  }
}

// A spring drives the joint to its target angle; a very stiff one stays stable.
TEST_F(PhysicsTest, HingeSpringReachesTarget) {
  struct Case {
    float spring, damper, target;
  } cases[] = {{20, 1, 45}, {200, 5, -30}, {100000, 50, 60}};
  for (const Case& c : cases) {
    Fresh();
    Physics::gravity = {0, 0, 0};
    GameObject* bar;
    auto* h = Pendulum(bar, {0, 0});
    h->useSpring = true;
    h->spring = {c.spring, c.damper, c.target};
    Steps(250);
    EXPECT_NEAR(h->angle(), c.target, 1) << c.spring;
    EXPECT_NEAR(h->velocity(), 0, 5) << c.spring;
    EXPECT_NEAR(Mathf::DeltaAngle(bar->transform.eulerAngles().z, c.target), 0, 1) << c.spring;
    // Retargeted while at rest (maybe asleep): it follows.
    h->spring.targetPosition = 0;
    Steps(250);
    EXPECT_NEAR(h->angle(), 0, 1) << c.spring;
  }
}

// A motor reaches its target speed; free spin does not brake a faster joint.
TEST_F(PhysicsTest, HingeMotorReachesSpeed) {
  Physics::gravity = {0, 0, 0};
  GameObject* bar;
  auto* h = Pendulum(bar, {0, 0});
  h->useMotor = true;
  h->motor = {180, 50, false};
  Steps(60);
  EXPECT_NEAR(h->velocity(), 180, 1.8f);
  EXPECT_NEAR(bar->GetComponent<Rigidbody>()->angularVelocity().z, 180 * Mathf::Deg2Rad, 0.05f);
  h->motor.targetVelocity = 90;
  h->motor.freeSpin = true;
  Steps(10);
  EXPECT_GT(h->velocity(), 170);  // coasting, no braking (angular drag only)
  h->motor.freeSpin = false;
  Steps(30);
  EXPECT_NEAR(h->velocity(), 90, 1);
}

// A joint whose reaction exceeds its break force or torque is destroyed after the step and its
// object is told once.
TEST_F(PhysicsTest, BreakForceAndTorqueDestroyAndReportOnce) {
  struct Case {
    float breakForce, breakTorque;
    bool breaks;
  } cases[] = {{40, INFINITY, true},     // the 10 kg bar weighs 98 N
               {500, INFINITY, false},
               {INFINITY, 20, true},     // held level by a limit: 49 Nm at the pivot
               {INFINITY, 200, false}};
  for (const Case& c : cases) {
    Fresh();
    GameObject* bar;
    auto* h = Pendulum(bar, {0, 0});
    bar->GetComponent<Rigidbody>()->mass = 10;
    h->useLimits = true;
    h->limits = {0, 0};
    h->breakForce = c.breakForce;
    h->breakTorque = c.breakTorque;
    auto* log = bar->AddComponent<ContactLog>();
    Steps(30);
    EXPECT_EQ(log->jointBreaks, c.breaks ? 1 : 0) << c.breakForce << "/" << c.breakTorque;
    EXPECT_EQ(bar->GetComponent<HingeJoint>() == nullptr, c.breaks);
    if (c.breaks) {
      EXPECT_GT(log->breakValue, std::min(c.breakForce, c.breakTorque));
      EXPECT_LT(bar->transform.position().y, -1.f);  // fell away
    } else {
      EXPECT_NEAR(bar->transform.position().y, 0, 0.05f);
    }
  }
}

// A fixed joint holds a heavy body in its pose relative to its partner.
TEST_F(PhysicsTest, FixedJointHolds) {
  auto* base = Box("base", {0, 0}, {1, 1}, true);
  Rb(base)->isKinematic = true;
  auto* load = Box("load", {1.5f, 0.5f}, {1, 0.5f}, true);
  Rb(load)->mass = 5;
  auto* fj = load->AddComponent<FixedJoint>();
  fj->connectedBody = Rb(base)->ref<Rigidbody>();
  for (int i = 0; i < 100; ++i) {
    Rb(base)->MovePosition({i * 0.02f, 0, 0});
    Steps(1);
  }
  Vec3 rel = load->transform.position() - base->transform.position();
  EXPECT_NEAR(rel.x, 1.5f, 0.02f);
  EXPECT_NEAR(rel.y, 0.5f, 0.02f);
  EXPECT_NEAR(Mathf::DeltaAngle(load->transform.eulerAngles().z, 0), 0, 1);
  // A configurable joint serves the same way.
  auto* other = Box("other", {base->transform.position().x - 1.5f, 0}, {1, 0.5f}, true);
  other->AddComponent<ConfigurableJoint>()->connectedBody = Rb(base)->ref<Rigidbody>();
  Steps(50);
  EXPECT_NEAR(other->transform.position().x - base->transform.position().x, -1.5f, 0.02f);
}

namespace {
struct Chain {
  GameObject* root;
  std::vector<GameObject*> links;
  std::vector<HingeJoint*> hinges;
};
// A small limb chain: a kinematic shoulder and three hinged links with limits, springs and a
// motor, all asymmetric so that a mirror image is told apart from the original.
Chain MakeChain(Vec3 at, bool turned) {
  Chain c;
  c.root = GameObject::Create(turned ? "turned" : "plain");
  c.root->transform.SetPosition(at);
  if (turned) c.root->transform.SetEulerAngles({0, 180, 0});
  auto* shoulder = GameObject::Create("shoulder", &c.root->transform);
  shoulder->AddComponent<BoxCollider>()->size = {0.4f, 0.4f, 1};
  shoulder->AddComponent<Rigidbody>()->isKinematic = true;
  Rigidbody* prev = shoulder->GetComponent<Rigidbody>();
  float angles[3] = {20, -35, 50};
  Vec3 joint{0.2f, 0, 0};
  for (int i = 0; i < 3; ++i) {
    auto* link = GameObject::Create("link" + std::to_string(i), &c.root->transform);
    float a = angles[i] * Mathf::Deg2Rad;
    Vec3 dir{std::cos(a), std::sin(a), 0};
    link->transform.SetLocalPosition(joint + dir * 0.5f);
    link->transform.SetLocalEulerAngles({0, 0, angles[i]});
    if (i == 1) {
      auto* cap = link->AddComponent<CapsuleCollider>();
      cap->radius = 0.1f;
      cap->height = 1;
      cap->direction = 0;
    } else {
      link->AddComponent<BoxCollider>()->size = {1, 0.15f, 1};
    }
    auto* rb = link->AddComponent<Rigidbody>();
    rb->mass = 1.f + i;
    auto* h = link->AddComponent<HingeJoint>();
    h->connectedBody = prev->ref<Rigidbody>();
    h->anchor = {-0.5f, 0, 0};
    h->useLimits = true;
    h->limits = {-15.f - 10 * i, 40.f + 5 * i};
    h->useSpring = i != 2;
    h->spring = {30.f + 10 * i, 0.5f, 25.f - 20 * i};
    h->useMotor = i == 2;
    h->motor = {60, 2, false};
    link->layer = turned ? 21 : 20;
    shoulder->layer = link->layer;
    c.links.push_back(link);
    c.hinges.push_back(h);
    prev = rb;
    joint = joint + dir * 1.f;
  }
  return c;
}
}  // namespace

// The chain turned 180 degrees about the vertical axis moves as the mirror image of the plain
// one: mirrored positions, equal hinge angles, mirrored spins.
TEST_F(PhysicsTest, TurnedChainMirrorsThePlainOne) {
  Physics::IgnoreLayerCollision(20, 21);
  Chain plain = MakeChain({-10, 5, 0}, false);
  Chain turned = MakeChain({10, 5, 0}, true);
  float moved = 0;
  for (int step = 0; step < 200; ++step) {
    Steps(1);
    for (size_t i = 0; i < plain.links.size(); ++i) {
      Vec3 a = plain.links[i]->transform.position() - Vec3(-10, 5, 0);
      Vec3 b = turned.links[i]->transform.position() - Vec3(10, 5, 0);
      ASSERT_NEAR(b.x, -a.x, 1e-3f) << "step " << step << " link " << i;
      ASSERT_NEAR(b.y, a.y, 1e-3f) << "step " << step << " link " << i;
      ASSERT_NEAR(turned.hinges[i]->angle(), plain.hinges[i]->angle(), 0.05f) << "step " << step << " link " << i;
      ASSERT_NEAR(turned.links[i]->GetComponent<Rigidbody>()->angularVelocity().z,
                  -plain.links[i]->GetComponent<Rigidbody>()->angularVelocity().z, 1e-2f);
      moved = std::max(moved, std::fabs(plain.hinges[i]->angle()));
    }
  }
  EXPECT_GT(moved, 10.f);  // the chain really swung
  // The turned links still look turned: their local rotation keeps its z angle, world y is 180.
  Quat q = turned.links[0]->transform.rotation();
  Vec3 fwd = q * Vec3(0, 0, 1);
  EXPECT_NEAR(fwd.z, -1, 1e-4f);
}
