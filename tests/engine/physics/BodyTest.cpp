#include <cmath>

#include "PhysicsFixture.h"
#include "engine/core/Content.h"
#include "engine/physics/PhysicsDebugDraw.h"

using namespace engine;

// v <- v / (1 + dt * drag), for the linear and the angular drag alike.
TEST_F(PhysicsTest, DragFollowsTheFormula) {
  Physics::gravity = {0, 0, 0};
  struct Case {
    float drag;
    int steps;
  } cases[] = {{0, 5}, {0.5f, 1}, {2, 10}, {10, 3}, {50, 1}};
  for (const Case& c : cases) {
    Fresh();
    Physics::gravity = {0, 0, 0};
    auto* rb = Rb(Ball("b", {0, 0}, 0.5f, true));
    rb->drag = c.drag;
    rb->angularDrag = c.drag;
    Physics::SyncTransforms();
    rb->SetVelocity({10, -4, 0});
    rb->SetAngularVelocity({0, 0, 3});
    Steps(c.steps);
    float k = std::pow(1.f + 0.02f * c.drag, (float)c.steps);
    EXPECT_NEAR(rb->velocity().x, 10 / k, 1e-4f) << "drag " << c.drag;
    EXPECT_NEAR(rb->velocity().y, -4 / k, 1e-4f) << "drag " << c.drag;
    EXPECT_NEAR(rb->angularVelocity().z, 3 / k, 1e-4f) << "drag " << c.drag;
  }
}

// Over one step a force F changes velocity by F dt / m, an impulse J by J / m; every mode takes
// effect in the next step, not at the call.
TEST_F(PhysicsTest, ForceModesOverOneStep) {
  struct Case {
    ForceMode mode;
    float amount;
    float dv;  // expected velocity change with mass 2
  } cases[] = {{ForceMode::Force, 10, 10 * 0.02f / 2},
               {ForceMode::Acceleration, 10, 10 * 0.02f},
               {ForceMode::Impulse, 10, 10 / 2.f},
               {ForceMode::VelocityChange, 10, 10}};
  for (const Case& c : cases) {
    Fresh();
    Physics::gravity = {0, 0, 0};
    auto* rb = Rb(Ball("b", {0, 0}, 0.5f, true));
    rb->mass = 2;
    rb->angularDrag = 0;
    Steps(1);
    rb->AddForce({c.amount, 0, 0}, c.mode);
    EXPECT_EQ(rb->velocity().x, 0) << "mode " << (int)c.mode;
    Steps(1);
    EXPECT_NEAR(rb->velocity().x, c.dv, 1e-5f) << "mode " << (int)c.mode;
    Steps(1);  // a continuous force acts for one step only
    EXPECT_NEAR(rb->velocity().x, c.dv, 1e-5f) << "mode " << (int)c.mode;

    float inertia = rb->inertia();
    ASSERT_GT(inertia, 0);
    rb->AddTorque({0, 0, c.amount}, c.mode);
    Steps(1);
    float dw = c.mode == ForceMode::Force          ? c.amount * 0.02f / inertia
               : c.mode == ForceMode::Acceleration ? c.amount * 0.02f
               : c.mode == ForceMode::Impulse      ? c.amount / inertia
                                                   : c.amount;
    EXPECT_NEAR(rb->angularVelocity().z, dw, 1e-3f * std::max(1.f, dw)) << "torque mode " << (int)c.mode;
  }
}

TEST_F(PhysicsTest, ForceAtPositionSpinsAndPushes) {
  Physics::gravity = {0, 0, 0};
  auto* rb = Rb(Box("b", {0, 0}, {1, 1}, true));
  rb->angularDrag = 0;
  Steps(1);
  rb->AddForceAtPosition({0, 4, 0}, {0.5f, 0, 0}, ForceMode::Impulse);
  Steps(1);
  EXPECT_NEAR(rb->velocity().y, 4.f, 1e-4f);
  EXPECT_NEAR(rb->angularVelocity().z, 0.5f * 4 / rb->inertia(), 1e-3f);  // counter-clockwise
}

// A kinematic body reaches a MovePosition target in one step and pushes what is in the way;
// moving its object teleports it.
TEST_F(PhysicsTest, KinematicMoveAndFollow) {
  Physics::gravity = {0, 0, 0};
  auto* pusher = Box("pusher", {0, 0}, {1, 1}, true);
  Rb(pusher)->isKinematic = true;
  auto* crate = Box("crate", {1.2f, 0}, {1, 1}, true);
  Steps(1);
  Rb(pusher)->MovePosition({0.5f, 0, 0});
  Steps(1);
  EXPECT_NEAR(pusher->transform.position().x, 0.5f, 1e-5f);
  EXPECT_NEAR(Rb(pusher)->position().x, 0.5f, 1e-5f);
  EXPECT_EQ(Rb(pusher)->velocity().x, 0);  // the move does not go on by itself
  Steps(1);
  EXPECT_NEAR(pusher->transform.position().x, 0.5f, 1e-5f);
  EXPECT_GT(crate->transform.position().x, 1.3f);  // shoved along
  EXPECT_GT(Rb(crate)->velocity().x, 0.f);

  pusher->transform.SetPosition({-5, 3, 0});
  Steps(1);
  EXPECT_EQ(Rb(pusher)->position(), Vec3(-5, 3, 0));
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({-5, 10, 0}, {0, -1, 0}, 20, Physics::AllLayers, hit));
  EXPECT_EQ(hit.collider->gameObject(), pusher);
  EXPECT_NEAR(hit.point.y, 3.5f, 1e-3f);

  // Rotation: MoveRotation turns it about z.
  Rb(pusher)->MoveRotation(Quat::Euler(0, 0, 90));
  Steps(1);
  EXPECT_NEAR(Mathf::DeltaAngle(pusher->transform.eulerAngles().z, 90), 0, 1e-2f);
}

// A dynamic body drives its object, also under a moved, rotated parent; depth is kept.
TEST_F(PhysicsTest, DynamicBodyDrivesParentedObject) {
  auto* parent = GameObject::Create("parent");
  parent->transform.SetPosition({3, 1, 0});
  parent->transform.SetEulerAngles({0, 0, 30});
  auto* child = Box("child", {0, 0}, {0.5f, 0.5f}, true, 0, &parent->transform);
  child->transform.SetLocalPosition({1, 0, 2});
  Steps(10);
  Vec3 body = Rb(child)->position();
  Vec3 shown = child->transform.position();
  EXPECT_NEAR(shown.x, body.x, 1e-4f);
  EXPECT_NEAR(shown.y, body.y, 1e-4f);
  EXPECT_NEAR(shown.z, 2.f, 1e-4f);
  float fallen = 1 + 0.866f - body.y;  // from its start height
  EXPECT_GT(fallen, 0.1f);
  EXPECT_EQ(parent->transform.position(), Vec3(3, 1, 0));
  // Its rotation stays the parent's 30 degrees (no torque acted).
  EXPECT_NEAR(Mathf::DeltaAngle(child->transform.eulerAngles().z, 30), 0, 1e-2f);
}

// Deactivated objects take no part: their bodies stand still, rays pass, and they resume where
// their object is when activated again.
TEST_F(PhysicsTest, ActivationEnablesAndDisablesBodies) {
  auto* ball = Ball("ball", {0, 5}, 0.5f, true);
  Steps(2);
  ball->SetActive(false);
  EXPECT_EQ(Physics::activeBodyCount(), 0);
  float y = ball->transform.position().y;
  Steps(10);
  EXPECT_EQ(ball->transform.position().y, y);
  EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 20, Physics::AllLayers));
  ball->transform.SetPosition({2, 8, 0});
  ball->SetActive(true);
  EXPECT_EQ(Rb(ball)->velocity(), Vec3(0, 0, 0));
  EXPECT_TRUE(Physics::Raycast({2, 10, 0}, {0, -1, 0}, 20, Physics::AllLayers));
  Steps(5);
  EXPECT_LT(ball->transform.position().y, 8.f);
  EXPECT_EQ(ball->transform.position().x, 2.f);
}

// Fields changed between steps take effect at the next step.
TEST_F(PhysicsTest, FieldChangesApplyAtTheNextStep) {
  auto* rb = Rb(Ball("b", {0, 0}, 0.5f, true));
  rb->useGravity = false;
  Steps(5);
  EXPECT_EQ(rb->velocity(), Vec3(0, 0, 0));
  rb->useGravity = true;
  Steps(1);
  EXPECT_NEAR(rb->velocity().y, -9.81f * 0.02f, 1e-5f);
  rb->isKinematic = true;
  Steps(1);
  float y = rb->position().y;
  rb->SetVelocity({0, 5, 0});
  Steps(3);
  EXPECT_EQ(rb->velocity(), Vec3(0, 0, 0));  // kinematic: no falling, no drifting on a velocity
  EXPECT_EQ(rb->position().y, y);
  rb->constraints = RigidbodyConstraints::FreezeRotationZ;
  rb->isKinematic = false;
  rb->AddTorque({0, 0, 5}, ForceMode::Impulse);
  Steps(1);
  EXPECT_EQ(rb->angularVelocity().z, 0);
  rb->constraints = RigidbodyConstraints::FreezePositionY;
  Steps(5);
  EXPECT_EQ(rb->velocity().y, 0);
}

// Mass and an explicit centre of mass shape the response to an off-centre push.
TEST_F(PhysicsTest, MassAndCenterOfMass) {
  Physics::gravity = {0, 0, 0};
  auto* go = Box("b", {0, 0}, {2, 1}, true);
  auto* rb = Rb(go);
  rb->mass = 4;
  rb->SetCenterOfMass({0.5f, 0, 0});
  Steps(1);
  EXPECT_NEAR(rb->worldCenterOfMass().x, 0.5f, 1e-5f);
  rb->AddForce({8, 0, 0}, ForceMode::Impulse);
  Steps(1);
  EXPECT_NEAR(rb->velocity().x, 2.f, 1e-5f);
}

// Two runs of the same scene give the same positions, bit for bit.
TEST_F(PhysicsTest, IdenticalRunsGiveIdenticalPositions) {
  auto run = [&] {
    Fresh();
    Box("ground", {0, -1}, {40, 1}, false, 11);
    std::vector<GameObject*> objs;
    for (int i = 0; i < 12; ++i) {
      auto* go = i % 2 ? Ball("b", {-3.f + i * 0.45f, 1.f + i * 0.7f}, 0.3f, true) : Box("c", {-3.f + i * 0.5f, 1.f + i * 0.6f}, {0.5f, 0.4f}, true);
      go->transform.SetEulerAngles({0, 0, i * 17.f});
      objs.push_back(go);
    }
    auto* hinge = objs[3]->AddComponent<HingeJoint>();
    hinge->connectedBody = Rb(objs[4])->ref<Rigidbody>();
    hinge->useSpring = true;
    hinge->spring = {30, 1, 20};
    Steps(150);
    std::vector<float> out;
    for (auto* go : objs) {
      Vec3 p = go->transform.position();
      out.push_back(p.x);
      out.push_back(p.y);
      out.push_back(go->transform.eulerAngles().z);
    }
    return out;
  };
  auto a = run();
  auto b = run();
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << i;
}

TEST_F(PhysicsTest, ContentFieldsAndErrors) {
  auto t = Content::Parse(R"({"name": "Limb", "components": [
      {"type": "Rigidbody", "mass": 3, "drag": 0.5, "isKinematic": true, "constraints": 56,
       "centerOfMass": [0.1, 0.2, 0]},
      {"type": "CapsuleCollider", "radius": 0.2, "height": 1, "direction": 1, "isTrigger": false},
      {"type": "HingeJoint", "useLimits": true, "limits": {"min": -30, "max": 60},
       "useSpring": true, "spring": {"spring": 80, "damper": 2, "targetPosition": 15},
       "motor": {"targetVelocity": 10, "force": 5, "freeSpin": true}, "breakForce": 1000}]})",
                          "limb.json");
  GameObject* go = Content::Instantiate(*t);
  auto* rb = go->GetComponent<Rigidbody>();
  EXPECT_EQ(rb->mass, 3);
  EXPECT_TRUE(rb->isKinematic);
  EXPECT_EQ(rb->constraints, 56);
  EXPECT_FALSE(rb->automaticCenterOfMass);
  auto* h = go->GetComponent<HingeJoint>();
  EXPECT_EQ(h->limits.max, 60);
  EXPECT_EQ(h->spring.targetPosition, 15);
  EXPECT_TRUE(h->motor.freeSpin);
  EXPECT_EQ(h->breakForce, 1000);
  EXPECT_TRUE(std::isinf(h->breakTorque));
  EXPECT_EQ(go->GetComponent<CapsuleCollider>()->height, 1);

  std::string err;
  try {
    Content::Parse(R"({"name": "Bad", "components": [{"type": "HingeJoint", "limits": {"mn": 1}}]})", "bad.json");
  } catch (const ContentError& e) {
    err = e.what();
  }
  EXPECT_NE(err.find("bad.json"), std::string::npos) << err;
  EXPECT_NE(err.find("limits"), std::string::npos) << err;
}

// Turning an object about the vertical axis after its body exists mirrors its shapes.
TEST_F(PhysicsTest, TurningAnObjectMirrorsItsShapes) {
  auto* go = GameObject::Create("turnable");
  auto* box = go->AddComponent<BoxCollider>();
  box->center = {1, 0, 0};
  auto* rb = go->AddComponent<Rigidbody>();
  rb->isKinematic = true;
  Steps(1);
  auto hitAt = [](float x) { return Physics::Raycast({x, 5, 0}, {0, -1, 0}, 10, Physics::AllLayers); };
  EXPECT_TRUE(hitAt(1));
  EXPECT_FALSE(hitAt(-1));
  go->transform.SetEulerAngles({0, 180, 0});
  Steps(1);
  EXPECT_FALSE(hitAt(1));
  EXPECT_TRUE(hitAt(-1));
  // Its written-back rotation keeps the turn.
  EXPECT_NEAR((go->transform.rotation() * Vec3(1, 0, 0)).x, -1, 1e-4f);
}

// Scaling a body's object resizes its shapes.
TEST_F(PhysicsTest, ScalingABodyResizesItsShapes) {
  auto* go = Box("bumper", {0, 0}, {1, 1}, true);
  Rb(go)->isKinematic = true;
  Steps(1);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, 10, Physics::AllLayers, hit));
  EXPECT_NEAR(hit.point.y, 0.5f, 1e-4f);
  go->transform.SetLocalScale({2, 3, 1});
  Steps(1);
  ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, 10, Physics::AllLayers, hit));
  EXPECT_NEAR(hit.point.y, 1.5f, 1e-4f);
  EXPECT_TRUE(Physics::Raycast({0.9f, 5, 0}, {0, -1, 0}, 10, Physics::AllLayers));
}

namespace {
struct CountingDraw : PhysicsDebugDraw {
  int lines = 0, circles = 0;
  Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
  void Line(Vec2 a, Vec2 b, Color) override {
    ++lines;
    for (Vec2 p : {a, b}) lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)}, hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  void Circle(Vec2, float, Color) override { ++circles; }
};
}  // namespace

// The debug view emits shapes, joints and contact points as lines and circles.
TEST_F(PhysicsTest, DebugDrawShowsShapesJointsAndContacts) {
  Box("ground", {0, -0.5f}, {10, 1}, false);
  Ball("ball", {2, 0.5f}, 0.5f, true);
  auto* a = Box("a", {-2, 3}, {1, 0.2f}, true);
  a->AddComponent<HingeJoint>()->anchor = {-0.5f, 0, 0};
  Steps(5);
  CountingDraw shapes, all;
  PhysicsDebugDraw::DrawWorld(shapes, 0, PhysicsDebugDraw::kShapes);
  PhysicsDebugDraw::DrawWorld(all, 0, PhysicsDebugDraw::kAll);
  EXPECT_EQ(shapes.lines, 4 + 4 + 1);  // two boxes and the ball's radius line
  EXPECT_EQ(shapes.circles, 1);
  EXPECT_GT(all.lines, shapes.lines);      // joint lines and contact normals
  EXPECT_GT(all.circles, shapes.circles);  // contact points
  EXPECT_NEAR(shapes.lo.x, -5, 1e-3f);
  EXPECT_NEAR(shapes.hi.x, 5, 1e-3f);
}

// A concave outline is cut into pieces that cover exactly the outline.
TEST_F(PhysicsTest, ConcavePolygonCollider) {
  auto* go = GameObject::Create("L");
  auto* poly = go->AddComponent<PolygonCollider>();
  poly->points = {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}};  // an L, counter-clockwise
  Physics::SyncTransforms();
  struct Ray {
    float x;
    bool hit;
    float y;
  } rays[] = {{0.5f, true, 3}, {2, true, 1}, {2.9f, true, 1}, {3.5f, false, 0}};
  for (const Ray& r : rays) {
    RaycastHit hit;
    bool got = Physics::Raycast({r.x, 5, 0}, {0, -1, 0}, 10, Physics::AllLayers, hit);
    EXPECT_EQ(got, r.hit) << r.x;
    if (got) {
      EXPECT_NEAR(hit.point.y, r.y, 1e-3f) << r.x;
    }
  }
  RaycastHit side;
  ASSERT_TRUE(Physics::Raycast({5, 2, 0}, {-1, 0, 0}, 10, Physics::AllLayers, side));  // through the notch
  EXPECT_NEAR(side.point.x, 1, 1e-3f);
}

// Degenerate sizes and values from content never break the world: every shape still exists
// and nothing turns into NaN.
TEST_F(PhysicsTest, DegenerateInputStaysSafe) {
  Box("ground", {0, -0.5f}, {20, 1}, false);
  auto* flat = Box("flat", {0, 2}, {0, 0}, true);
  auto* dot = Ball("dot", {1, 2}, 0, true);
  auto* neg = Ball("neg", {2, 2}, -0.5f, true);
  auto* line = GameObject::Create("line");
  line->AddComponent<PolygonCollider>()->points = {{0, 0}, {1, 1}};
  line->AddComponent<Rigidbody>();
  Rb(flat)->mass = 0;
  Rb(dot)->mass = -3;
  Rb(dot)->drag = -1;
  auto* cap = GameObject::Create("cap");
  auto* c = cap->AddComponent<CapsuleCollider>();
  c->radius = 0.5f;
  c->height = 0.2f;  // shorter than its caps: a circle
  cap->AddComponent<Rigidbody>();
  auto* hinge = flat->AddComponent<HingeJoint>();
  hinge->useLimits = true;
  hinge->limits = {40, -40};  // swapped
  hinge->axis = {1, 0, 0};    // in the plane: the depth axis is used
  Steps(100);
  for (auto* go : {flat, dot, neg, line, cap}) {
    Vec3 p = go->transform.position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << go->name;
  }
  EXPECT_NEAR(neg->transform.position().y, 0.5f, 0.05f);  // |radius| used
  EXPECT_LE(std::fabs(hinge->angle()), 42.f);
}
