/*
 * Runs the 2D physics world through whole engine frames and checks contacts, triggers, rays and
 * joints by their visible results. Each test places its objects, steps for a known time and
 * compares positions or callback counts with values worked out by hand, leaving some tolerance for
 * the solver.
 */
#include <cmath>

#include "PhysicsFixture.h"

using namespace engine;

namespace {
struct Log2D : Component {
  int enter = 0, trigger = 0;
  Vec2 relative;
  Collider2D* self = nullptr;
  void OnCollisionEnter2D(const Collision2D& c) override {
    ++enter;
    relative = c.relativeVelocity;
    // In a callback `otherCollider` is the receiver's own collider, as the crate's check below
    // confirms.
    self = c.otherCollider;
  }
  void OnTriggerEnter2D(Collider2D&) override { ++trigger; }
  // Main-world callbacks must never come here.
  void OnCollisionEnter(const Collision&) override { ADD_FAILURE() << "main-world contact in the 2D world"; }
  unsigned frameCalls() const override { return 0; }
};

GameObject* Box2D(const char* name, Vec2 pos, Vec2 size, bool body) {
  auto* go = GameObject::Create(name);
  go->transform.SetPosition(Vec3(pos));
  go->AddComponent<BoxCollider2D>()->size = size;
  if (body) go->AddComponent<Rigidbody2D>();
  return go;
}
}  // namespace

// The 2D world steps beside the main one, reports enters, and the two never meet.
TEST_F(PhysicsTest, World2DIsSeparate) {
  // Lies exactly where the 2D ground does, so a crate that met the wrong world would land on it
  // and trip the failure in Log2D.
  Box("main-ground", {0, -0.5f}, {20, 1}, false);
  auto* ground = Box2D("ground2d", {0, -0.5f}, {20, 1}, false);
  (void)ground;
  auto* crate = Box2D("crate", {0, 3}, {1, 1}, true);
  auto* log = crate->AddComponent<Log2D>();
  // Spans y 1.25 to 1.75, across the crate's path; as a trigger it reports the crate without
  // stopping it.
  auto* zone = Box2D("zone", {0, 1.5f}, {4, 0.5f}, false);
  zone->GetComponent<BoxCollider2D>()->isTrigger = true;
  Steps(100);
  EXPECT_EQ(log->enter, 1);
  EXPECT_EQ(log->trigger, 1);
  // Falling 2.5 units gives about 7 units/s downwards. The value is positive because it is the
  // ground's velocity as seen from the crate.
  EXPECT_GT(log->relative.y, 3.f);
  EXPECT_EQ(log->self, crate->GetComponent<BoxCollider2D>());
  EXPECT_NEAR(crate->transform.position().y, 0.5f, 0.05f);
  // Rays of each world see only their own shapes.
  EXPECT_EQ(Physics2D::Raycast({5, 5}, {0, -1}).collider, ground->GetComponent<Collider2D>());
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({5, 5, 0}, {0, -1, 0}, 10, Physics::AllLayers, hit));
  EXPECT_EQ(hit.collider->gameObject()->name, "main-ground");
  // The ground ends at x = 10, so this ray misses and its result converts to false.
  EXPECT_FALSE(Physics2D::Raycast({50, 5}, {0, -1}));
}

// A wheel joint's motor spins the wheel to its speed and drives the car; jointSpeed reads it.
TEST_F(PhysicsTest, WheelJoint2DMotor) {
  Box2D("ground", {0, -0.5f}, {200, 1}, false);
  auto* car = Box2D("car", {0, 1.2f}, {2, 0.4f}, true);
  auto* wheel = GameObject::Create("wheel");
  wheel->transform.SetPosition({0.7f, 0.5f, 0});
  wheel->AddComponent<CircleCollider2D>()->radius = 0.5f;
  wheel->AddComponent<Rigidbody2D>();
  auto* wj = car->AddComponent<WheelJoint2D>();
  wj->connectedBody = wheel->GetComponent<Rigidbody2D>()->ref<Rigidbody2D>();
  // In the car's space: (0, 1.2) + (0.7, -0.7) = (0.7, 0.5), the wheel's centre.
  wj->anchor = {0.7f, -0.7f};
  // Lets car and wheel settle on the ground before the motor starts.
  Steps(30);
  wj->useMotor = true;
  wj->motor = {-360, 1000};
  Steps(100);
  EXPECT_NEAR(wj->jointSpeed(), -360, 10);
  EXPECT_GT(car->transform.position().x, 2.f);  // clockwise wheels roll to the right
  wj->SetEnabled(false);                         // no joint: the wheel stays behind
  Steps(50);
  // Joined, the centres stay about 0.7 apart in x, so more than 1 means they have parted.
  EXPECT_GT(std::fabs(car->transform.position().x - wheel->transform.position().x), 1.f);
}

// A joint holds while its load stays under breakForce and is removed from its object once the load
// exceeds it. Mass 10 pulls with about 98 N, below the limit of 200.
TEST_F(PhysicsTest, FixedJoint2DBreaks) {
  auto* hook = Box2D("hook", {0, 0}, {0.5f, 0.5f}, true);
  // Kinematic, so gravity does not move the hook and the joint carries the whole weight.
  hook->GetComponent<Rigidbody2D>()->isKinematic = true;
  auto* weight = Box2D("weight", {0, -1}, {0.5f, 0.5f}, true);
  weight->GetComponent<Rigidbody2D>()->mass = 10;
  auto* fj = weight->AddComponent<FixedJoint2D>();
  fj->connectedBody = hook->GetComponent<Rigidbody2D>()->ref<Rigidbody2D>();
  fj->breakForce = 200;
  Steps(20);
  EXPECT_NEAR(weight->transform.position().y, -1, 0.01f);
  weight->GetComponent<Rigidbody2D>()->mass = 30;  // 294 N now
  Steps(3);
  EXPECT_EQ(weight->GetComponent<FixedJoint2D>(), nullptr);
  Steps(20);
  // Free fall over 0.4 s covers about 0.78 units, from -1 to below -1.7.
  EXPECT_LT(weight->transform.position().y, -1.5f);
}
