#include <cmath>

#include "PhysicsFixture.h"

using namespace engine;

namespace {
// Remembers the body's velocity at each FixedUpdate (just before the step).
struct VelocityProbe : Component {
  Rigidbody* rb = nullptr;
  Vec3 lastBeforeStep;
  void FixedUpdate() override { lastBeforeStep = rb->velocity(); }
};
}  // namespace

// The relative velocity of an impact is the one before the step resolved it.
TEST_F(PhysicsTest, ImpactReportsPreStepRelativeVelocity) {
  for (float height : {2.f, 6.f, 15.f}) {
    Fresh();
    Box("ground", {0, -0.5f}, {20, 1}, false, 11);
    auto* ball = Ball("ball", {0, 0.5f + height}, 0.5f, true);
    auto* log = ball->AddComponent<ContactLog>();
    auto* probe = ball->AddComponent<VelocityProbe>();
    probe->rb = Rb(ball);
    float seen = 0;
    for (int i = 0; i < 400 && log->enter == 0; ++i) {
      Steps(1);
      seen = probe->lastBeforeStep.y;
    }
    ASSERT_EQ(log->enter, 1) << "height " << height;
    float impact = std::sqrt(2 * 9.81f * height);
    // Other minus this: the ground's zero minus the falling ball's downward speed, as it was
    // when the ball reached the ground within its last step (between the speed at the step's
    // start and that speed plus the step's gravity), not what the solver left.
    EXPECT_NEAR(log->enterRelative.y, impact, 0.01f * impact) << "height " << height;
    EXPECT_GE(log->enterRelative.y, -seen - 1e-4f) << "height " << height;
    EXPECT_LE(log->enterRelative.y, -seen + 9.81f * 0.02f + 1e-4f) << "height " << height;
    EXPECT_NEAR(log->enterRelative.x, 0, 1e-4f);
    EXPECT_LT(std::fabs(Rb(ball)->velocity().y), 0.5f * std::fabs(seen));  // the step did resolve it
    ASSERT_GE(log->enterContacts.size(), 1);
    EXPECT_NEAR(log->enterContacts[0].point.y, 0, 0.05f);
    EXPECT_NEAR(log->enterContacts[0].normal.y, 1, 1e-4f);  // from the ground towards the ball
    EXPECT_EQ(log->lastOtherObject->name, "ground");
  }
}

// Stay comes every step while touching, Exit once on separation, on both sides.
TEST_F(PhysicsTest, StayEveryStepThenExit) {
  auto* ground = Box("ground", {0, -0.5f}, {20, 1}, false, 11);
  auto* groundLog = ground->AddComponent<ContactLog>();
  auto* ball = Ball("ball", {0, 0.5f}, 0.5f, true);
  auto* log = ball->AddComponent<ContactLog>();
  Steps(3);
  ASSERT_EQ(log->enter, 1);
  int stays = log->stay;
  Steps(20);
  EXPECT_EQ(log->stay, stays + 20);
  EXPECT_EQ(groundLog->stay, log->stay);
  EXPECT_EQ(log->exit, 0);
  Rb(ball)->SetVelocity({0, 20, 0});
  Steps(3);
  EXPECT_EQ(log->exit, 1);
  EXPECT_EQ(groundLog->exit, 1);
  int after = log->stay;
  Steps(5);
  EXPECT_EQ(log->stay, after);
  EXPECT_EQ(log->order.back(), "exit");
}

// A collider made of several pieces (a capsule) meets the ground as one pair.
TEST_F(PhysicsTest, CompoundShapeTouchesAsOnePair) {
  Box("ground", {0, -0.5f}, {20, 1}, false, 11);
  auto* limb = GameObject::Create("limb");
  limb->transform.SetPosition({0, 0.3f, 0});
  auto* cap = limb->AddComponent<CapsuleCollider>();
  cap->radius = 0.25f;
  cap->height = 2;
  cap->direction = 0;  // lying along x: box and both caps touch the ground
  limb->AddComponent<Rigidbody>();
  auto* log = limb->AddComponent<ContactLog>();
  Steps(40);
  EXPECT_EQ(log->enter, 1);
  EXPECT_EQ(log->exit, 0);
}

// A trigger reports enter once, stay every step inside, exit once; triggers do not push.
TEST_F(PhysicsTest, TriggerStayWhileInside) {
  Physics::gravity = {0, 0, 0};
  auto* zone = Box("zone", {0, 0}, {2, 2}, false);
  zone->GetComponent<BoxCollider>()->isTrigger = true;
  zone->tag = "WindZone";
  auto* zoneLog = zone->AddComponent<ContactLog>();
  auto* ball = Ball("ball", {-3, 0}, 0.25f, true);
  auto* log = ball->AddComponent<ContactLog>();
  Physics::SyncTransforms();
  Rb(ball)->SetVelocity({5, 0, 0});
  // Inside from x = -1.25 to 1.25: 2.5 units at 0.1 per step.
  Steps(100);
  EXPECT_EQ(log->triggerEnter, 1);
  EXPECT_EQ(log->triggerExit, 1);
  EXPECT_NEAR(log->triggerStay, 24, 2);
  EXPECT_EQ(zoneLog->triggerStay, log->triggerStay);
  EXPECT_EQ(log->enter, 0);
  EXPECT_NEAR(Rb(ball)->velocity().x, 5, 1e-5f);
  ASSERT_NE(log->lastOther, nullptr);
  EXPECT_TRUE(log->lastOther->gameObject()->CompareTag("WindZone"));
}

// Kinematic bodies meet static triggers too (Box2D pairs nothing between two non-dynamic
// bodies; the layer finds these itself).
TEST_F(PhysicsTest, KinematicBodyInStaticTrigger) {
  auto* zone = Box("zone", {0, 0}, {2, 2}, false);
  zone->GetComponent<BoxCollider>()->isTrigger = true;
  auto* block = Box("block", {-3, 0}, {0.5f, 0.5f}, true);
  Rb(block)->isKinematic = true;
  auto* log = block->AddComponent<ContactLog>();
  Steps(2);
  EXPECT_EQ(log->triggerEnter, 0);
  block->transform.SetPosition({0, 0, 0});
  Steps(1);
  EXPECT_EQ(log->triggerEnter, 1);
  Steps(5);
  EXPECT_EQ(log->triggerStay, 5);
  Rb(block)->MovePosition({4, 0, 0});
  Steps(2);
  EXPECT_EQ(log->triggerExit, 1);
}

// A kinematic body already inside one trigger still meets a second one it is moved into, and a
// trigger brought onto a kinematic body that stands still meets it too.
TEST_F(PhysicsTest, KinematicBodyMeetsEachTriggerItComesInto) {
  auto* wide = Box("wide", {0, 0}, {6, 2}, false);
  wide->GetComponent<BoxCollider>()->isTrigger = true;
  auto* inner = Box("inner", {3, 0}, {1, 1}, false);
  inner->GetComponent<BoxCollider>()->isTrigger = true;
  auto* block = Box("block", {-3, 0}, {0.5f, 0.5f}, true);
  Rb(block)->isKinematic = true;
  auto* log = block->AddComponent<ContactLog>();
  Steps(2);
  EXPECT_EQ(log->triggerEnter, 1) << "inside the wide trigger";
  block->transform.SetPosition({3, 0, 0});
  Steps(2);
  EXPECT_EQ(log->triggerEnter, 2) << "and then the inner one too";
  EXPECT_EQ(log->triggerExit, 0);
  auto* late = Box("late", {20, 0}, {1, 1}, false);
  late->GetComponent<BoxCollider>()->isTrigger = true;
  Steps(1);
  late->transform.SetPosition({3, 0, 0});
  Steps(2);
  EXPECT_EQ(log->triggerEnter, 3) << "a trigger moved onto the standing body";
}

namespace {
// A hazard that runs (dynamic) only while a trigger overlaps it, kinematic otherwise.
struct BoxGated : Component {
  int enters = 0, exits = 0;
  void OnTriggerEnter(Collider&) override {
    ++enters;
    GetComponent<Rigidbody>()->isKinematic = false;
  }
  void OnTriggerExit(Collider&) override {
    ++exits;
    GetComponent<Rigidbody>()->isKinematic = true;
  }
  unsigned frameCalls() const override { return 0; }
};
}  // namespace

// Switching a body between kinematic and dynamic inside a trigger keeps the overlap going: no
// exit and enter again.
TEST_F(PhysicsTest, BodyTypeSwitchInsideTriggerKeepsThePair) {
  auto* box = Box("BOX", {0, 0}, {4, 4}, false);
  box->GetComponent<BoxCollider>()->isTrigger = true;
  auto* saw = Ball("saw", {0, 0}, 0.5f, true);
  Rb(saw)->isKinematic = true;
  Rb(saw)->useGravity = false;
  auto* gate = saw->AddComponent<BoxGated>();
  Steps(30);
  EXPECT_EQ(gate->enters, 1);
  EXPECT_EQ(gate->exits, 0);
  EXPECT_FALSE(Rb(saw)->isKinematic);
  Rb(saw)->isKinematic = true;  // and back: still inside
  Steps(10);
  EXPECT_EQ(gate->enters, 1);
  EXPECT_EQ(gate->exits, 0);
  saw->transform.SetPosition({10, 0, 0});  // out: exit once, kinematic again
  Steps(3);
  EXPECT_EQ(gate->exits, 1);
  EXPECT_TRUE(Rb(saw)->isKinematic);
}

// The layer matrix and per-pair ignores keep pairs apart until lifted.
TEST_F(PhysicsTest, LayerMatrixAndIgnoredPairs) {
  enum How { kLayers, kPair, kBodyFlag };
  for (How how : {kLayers, kPair, kBodyFlag}) {
    Fresh();
    auto* ground = Box("ground", {0, -0.5f}, {20, 1}, false, 11);
    auto* ball = Ball("ball", {0, 2}, 0.5f, true, 9);
    auto* other = Ball("other", {3, 2}, 0.5f, true, 9);
    auto* log = ball->AddComponent<ContactLog>();
    Physics::SyncTransforms();
    if (how == kLayers) {
      Physics::IgnoreLayerCollision(9, 11);
      EXPECT_TRUE(Physics::GetIgnoreLayerCollision(11, 9));
    } else if (how == kPair) {
      Physics::IgnoreCollision(ball->GetComponent<Collider>(), ground->GetComponent<Collider>());
      EXPECT_TRUE(Physics::GetIgnoreCollision(ground->GetComponent<Collider>(), ball->GetComponent<Collider>()));
    } else {
      Rb(ball)->detectCollisions = false;
    }
    Steps(60);
    EXPECT_LT(ball->transform.position().y, -0.5f) << how;  // fell through
    EXPECT_EQ(log->enter, 0) << how;
    if (how == kLayers)
      EXPECT_LT(other->transform.position().y, -0.5f);
    else
      EXPECT_GT(other->transform.position().y, 0.4f);  // only the named pair is ignored
    // Lift it with the ball overlapping the ground: they meet again and it is pushed out.
    ball->transform.SetPosition({0, 0.3f, 0});
    Rb(ball)->SetVelocity({});
    if (how == kLayers)
      Physics::IgnoreLayerCollision(9, 11, false);
    else if (how == kPair)
      Physics::IgnoreCollision(ball->GetComponent<Collider>(), ground->GetComponent<Collider>(), false);
    else
      Rb(ball)->detectCollisions = true;
    Steps(40);
    EXPECT_EQ(log->enter, 1) << how;
    EXPECT_NEAR(ball->transform.position().y, 0.5f, 0.05f) << how;
  }
}

// Colliders under one root pass through each other but still meet everything else; the root can
// give it up again.
TEST_F(PhysicsTest, CollidersOfOneHierarchyIgnoreEachOther) {
  auto* ground = Box("ground", {0, -0.5f}, {20, 1}, false, 11);
  auto* figure = GameObject::Create("figure");
  auto* shelf = Box("shelf", {0, 1}, {2, 0.2f}, true, 8, &figure->transform);
  Rb(shelf)->isKinematic = true;
  auto* part = Box("part", {0, 3}, {0.4f, 0.4f}, true, 8, &figure->transform);
  auto* outsider = Box("outsider", {0.5f, 3}, {0.4f, 0.4f}, true, 8);
  Physics::IgnoreCollisionsWithin(&figure->transform);
  EXPECT_TRUE(Physics::GetIgnoreCollisionsWithin(shelf->GetComponent<Collider>(), part->GetComponent<Collider>()));
  EXPECT_FALSE(Physics::GetIgnoreCollisionsWithin(shelf->GetComponent<Collider>(), outsider->GetComponent<Collider>()));
  Steps(90);
  EXPECT_NEAR(part->transform.position().y, 0.2f, 0.05f);      // through its own shelf, onto the ground
  EXPECT_NEAR(outsider->transform.position().y, 1.3f, 0.05f);  // the outsider lands on the shelf
  (void)ground;
  // Given up again: a part dropped onto the shelf stays on it.
  Physics::IgnoreCollisionsWithin(&figure->transform, false);
  part->transform.SetPosition({-0.5f, 3, 0});
  Rb(part)->SetVelocity({});
  Steps(90);
  EXPECT_NEAR(part->transform.position().y, 1.3f, 0.05f);
}

// A capsule is one round-ended shape: it rests on its side at its radius, rays meet its rounded
// ends and sides where they are (not a box's corners), and it touches as one pair.
TEST_F(PhysicsTest, CapsuleIsRoundEverywhere) {
  Box("ground", {0, -0.5f}, {20, 1}, false, 11);
  auto* cap = GameObject::Create("capsule");
  cap->transform.SetPosition({0, 1, 0});
  auto* c = cap->AddComponent<CapsuleCollider>();
  c->radius = 0.2f;
  c->height = 1.0f;  // spine from -0.3 to 0.3 along x
  c->direction = 0;
  auto* log = cap->AddComponent<ContactLog>();
  cap->AddComponent<Rigidbody>()->mass = 2;
  Steps(120);
  EXPECT_NEAR(cap->transform.position().y, 0.2f, 0.02f);
  EXPECT_EQ(log->enter, 1);
  EXPECT_NEAR(Rb(cap)->mass, 2, 1e-5f);
  Vec3 at = cap->transform.position();
  float ang = std::atan2(cap->transform.right().y, cap->transform.right().x);
  EXPECT_NEAR(ang, 0, 0.02f);
  // Relative to the capsule's centre.
  struct Ray {
    Vec2 from, dir;
    Vec2 point, normal;
  } rays[] = {
      {{0, 3}, {0, -1}, {0, 0.2f}, {0, 1}},                           // onto the flat side
      {{2, 0}, {-1, 0}, {0.5f, 0}, {1, 0}},                           // onto the tip of one end
      {{0.4f, 3}, {0, -1}, {0.4f, 0.17320508f}, {0.5f, 0.8660254f}},  // onto an end's curve
      {{0.49f, 3}, {0, -1}, {0.49f, 0.06244998f}, {0.95f, 0.3122499f}},  // past where a box's corner is
  };
  for (const Ray& r : rays) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(at + Vec3(r.from), Vec3(r.dir), 10, 1 << 0, hit)) << r.from.x;
    EXPECT_EQ(hit.collider, c);
    EXPECT_NEAR(hit.point.x - at.x, r.point.x, 0.01f) << r.from.x;
    EXPECT_NEAR(hit.point.y - at.y, r.point.y, 0.01f) << r.from.x;
    EXPECT_NEAR(hit.normal.x, r.normal.x, 0.03f) << r.from.x;
    EXPECT_NEAR(hit.normal.y, r.normal.y, 0.03f) << r.from.x;
  }
  RaycastHit miss;  // beside the rounded end, where a box would still be hit
  EXPECT_FALSE(Physics::Raycast(at + Vec3(0.495f, 0.19f, 0), {0, -1, 0}, 0.1f, 1 << 0, miss));
}

// Ground rays use the mask 2048: only layer 11 is hit, triggers never.
TEST_F(PhysicsTest, RaycastLayerMask) {
  Box("trigger", {0, 8}, {4, 1}, false, 11)->GetComponent<BoxCollider>()->isTrigger = true;
  Box("part", {0, 6}, {1, 1}, false, 8);
  Box("default", {0, 4}, {1, 1}, false, 0);
  auto* ground = Box("ground", {0, 0}, {10, 1}, false, 11);
  Box("deeper", {0, -3}, {10, 1}, false, 11);
  struct Case {
    int mask;
    const char* expect;
    float y;
  } cases[] = {{2048, "ground", 0.5f}, {Physics::AllLayers, "part", 6.5f}, {1 << 0, "default", 4.5f}, {1 << 13, nullptr, 0}};
  for (const Case& c : cases) {
    RaycastHit hit;
    bool got = Physics::Raycast({0, 10, 0}, {0, -1, 0}, 100, c.mask, hit);
    if (!c.expect) {
      EXPECT_FALSE(got);
      EXPECT_EQ(hit.collider, nullptr);
      continue;
    }
    ASSERT_TRUE(got) << c.mask;
    EXPECT_EQ(hit.collider->gameObject()->name, c.expect) << c.mask;
    EXPECT_NEAR(hit.point.y, c.y, 1e-4f);
    EXPECT_NEAR(hit.distance, 10 - c.y, 1e-4f);
    EXPECT_NEAR(hit.normal.y, 1, 1e-5f);
  }
  RaycastHit hit;
  EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 9, 2048, hit));  // too short
  EXPECT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 9.6f, 2048, hit));
  EXPECT_EQ(hit.transform(), &ground->transform);
  EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, 0, 0}, 100, 2048, hit));  // no direction
}

namespace {
// On its first contact, deactivates one ball and destroys another (not the one it met).
struct Vandal : Component {
  std::vector<GameObject*> balls;
  std::vector<std::string>* journal = nullptr;
  bool done = false;
  void OnCollisionEnter(const Collision& c) override {
    journal->push_back("ground:enter");
    if (done) return;
    done = true;
    std::vector<GameObject*> others;
    for (auto* b : balls)
      if (b != c.gameObject) others.push_back(b);
    others[0]->SetActive(false);
    Object::Destroy(others[1]);
  }
  unsigned frameCalls() const override { return 0; }
};
struct Journal : Component {
  std::vector<std::string>* journal = nullptr;
  void OnCollisionEnter(const Collision&) override { journal->push_back(gameObject()->name + ":enter"); }
  void OnCollisionStay(const Collision&) override { journal->push_back(gameObject()->name + ":stay"); }
  unsigned frameCalls() const override { return 0; }
};
}  // namespace

// Handlers that deactivate or destroy other objects during the dispatch leave the rest of the
// dispatch safe: those objects hear nothing more.
TEST_F(PhysicsTest, HandlersMayDeactivateAndDestroyDuringDispatch) {
  std::vector<std::string> journal;
  auto* ground = Box("ground", {0, -0.5f}, {20, 1}, false, 11);
  auto* vandal = ground->AddComponent<Vandal>();
  vandal->journal = &journal;
  for (int i = 0; i < 3; ++i) {
    auto* b = Ball(("ball" + std::to_string(i)).c_str(), {i * 2.f, 0.5f}, 0.5f, true);
    b->AddComponent<Journal>()->journal = &journal;
    vandal->balls.push_back(b);
  }
  Steps(1);  // all three touch in the first step
  int ballEnters = 0, groundEnters = 0;
  for (auto& j : journal) {
    if (j == "ground:enter") ++groundEnters;
    else if (j.find(":enter") != std::string::npos) ++ballEnters;
  }
  EXPECT_EQ(ballEnters, 1);
  EXPECT_GE(groundEnters, 1);
  journal.clear();
  Steps(3);
  // Only the untouched ball goes on: three stays each for it and the ground.
  int stays = 0;
  for (auto& j : journal)
    if (j.find(":stay") != std::string::npos) ++stays;
  EXPECT_EQ(stays, 3);
  EXPECT_EQ(Physics::activeBodyCount(), 1);
}

// A collider on a child object reports to its own object and to its body's object, once each.
TEST_F(PhysicsTest, ChildColliderReportsToItsObjectAndItsBody) {
  Box("ground", {0, -0.5f}, {20, 1}, false, 11);
  auto* body = GameObject::Create("body");
  body->transform.SetPosition({0, 1, 0});
  body->AddComponent<Rigidbody>();
  auto* bodyLog = body->AddComponent<ContactLog>();
  auto* foot = GameObject::Create("foot", &body->transform);
  foot->transform.SetLocalPosition({0.5f, -0.5f, 0});
  foot->AddComponent<SphereCollider>()->radius = 0.25f;
  auto* footLog = foot->AddComponent<ContactLog>();
  Steps(40);
  EXPECT_EQ(footLog->enter, 1);
  EXPECT_EQ(bodyLog->enter, 1);
  EXPECT_EQ(footLog->stay, bodyLog->stay);
  // The body carries the child's shape: the foot moved with it.
  EXPECT_NEAR(foot->transform.position().y, 0.25f, 0.05f);
  EXPECT_EQ(foot->GetComponent<Collider>()->attachedRigidbody(), body->GetComponent<Rigidbody>());
}
