#pragma once
// Internal: one physics world over Box2D. Not for game code (it includes Box2D).
#include <box2d/box2d.h>

#include <memory>
#include <vector>

#include "engine/physics/PhysicsBase.h"

namespace engine::physics_detail {

// Pose of an object in the plane: origin, body angle, and whether its frame is a mirror image.
struct PlanePose {
  Vec2 p;
  float angle = 0;
  bool mirrored = false;
};
PlanePose PoseOf(const Transform& t);
// False once the worlds are torn down at exit (components destroyed later must not call in).
bool WorldsAlive();

inline b2Vec2 B(Vec2 v) { return {v.x, v.y}; }
inline Vec2 V(b2Vec2 v) { return {v.x, v.y}; }
inline PhysicsShape* ShapeOf(b2Fixture* f) {
  return reinterpret_cast<PhysicsShape*>(f->GetUserData().pointer);
}

// A capsule is one rounded polygon: a sliver box with a skin radius.
bool IsRounded(const b2Fixture* f);
// Its spine in world space, between the middles of the box's two short sides, and its radius.
void CapsuleSpine(const b2Fixture* f, b2Vec2& a, b2Vec2& e, float& r);

// A touching pair. contact is null for pairs found by our own overlap test (triggers between
// kinematic and static bodies, which Box2D does not pair).
struct Pair {
  b2Contact* contact = nullptr;
  b2Fixture* fa = nullptr;
  b2Fixture* fb = nullptr;
  PhysicsShape* a = nullptr;
  PhysicsShape* b = nullptr;
  Vec2 relVel;  // b's velocity minus a's when the pair began
  bool trigger = false;
  bool fresh = true;  // Enter not yet dispatched
  int touching = 1;   // fixture contacts of the two shapes that touch
  bool handover = false;  // our pair waiting for Box2D to take it over (a body turned dynamic)
};

enum EventType : uint8_t { kEnter = 0, kStay = 1, kExit = 2 };
struct Event {
  EventType type = kEnter;
  bool trigger = false;
  PhysicsShape* a = nullptr;
  PhysicsShape* b = nullptr;
  Vec2 relVel;  // b minus a
  Vec2 normal;  // from a towards b
  int count = 0;
  Vec2 points[2];
  float separations[2] = {0, 0};
};

struct World final : b2ContactListener, b2ContactFilter {
  explicit World(int kind);
  ~World() override;

  const int kind;
  std::unique_ptr<b2World> world;
  b2Body* ground = nullptr;
  int bodyCount = 0;  // ours: rigid bodies and static shape bodies
  bool needsFresh = false;
  uint32_t layerMask[32];
  Vec2 appliedGravity{0, -9.81f};
  float lastDt = 0.02f;
  int triggerFixtures = 0;
  std::vector<b2Fixture*> sensors;  // every trigger fixture, in the order they were made
  int roundedFixtures = 0;  // capsules: ray casts test them exactly
  int manualPairs = 0;
  PhysicsShape* destroying = nullptr;  // shape whose fixtures are being removed

  std::vector<PhysicsBody*> active;  // enabled bodies
  std::vector<PhysicsBody*> nested;  // enabled bodies under another body, shallow first
  std::vector<PhysicsShape*> statics;
  std::vector<PhysicsShape*> pendingShapes;
  std::vector<PhysicsJoint*> pendingJoints;
  std::vector<PhysicsJoint*> waitingJoints;  // bodies not there yet
  std::vector<PhysicsJoint*> joints;         // created joints (resting ones keep their place)
  std::vector<PhysicsJoint*> broken;
  std::vector<Pair> pairs;
  std::vector<Pair> ended;
  std::vector<Event> events;
  std::vector<PhysicsBody*> written;

  b2World& Get();
  b2Body* Ground();
  void EnsureSystem();

  // Frame loop.
  void Step(float dt);
  void Dispatch();
  // Builds pending shapes, and pending joints too unless shapesOnly (queries need shapes only;
  // joints wait for the step so that code adding one can fill its fields first).
  void Flush(bool shapesOnly = false);

  // Bookkeeping from the components.
  void AddActive(PhysicsBody* b);
  void RemoveActive(PhysicsBody* b);
  void Teleport(PhysicsBody* b);
  void RestJoints();
  void ApplyConfig(PhysicsBody* b, const BodyConfig& c);
  void ApplyMass(PhysicsBody* b);
  void QueueShape(PhysicsShape* s);
  void BuildShape(PhysicsShape* s);
  void DestroyFixtures(PhysicsShape* s);
  void QueueJoint(PhysicsJoint* j);
  bool TryCreateJoint(PhysicsJoint* j);
  void DestroyJoint(PhysicsJoint* j);
  void Forget(PhysicsShape* s);
  void Forget(PhysicsJoint* j);
  void BodyGone(PhysicsBody* b);
  void Refilter(PhysicsShape* s);
  void RefilterAll();
  void FindNewContacts();
  void BodyDestroyed();
  bool Raycast(Vec2 origin, Vec2 dir, float maxDistance, int layerMask, b2Fixture*& fixture, Vec2& point,
               Vec2& normal, float& distance);
  void ResetSettings();

  // Box2D callbacks: record only.
  void BeginContact(b2Contact* contact) override;
  void EndContact(b2Contact* contact) override;
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
  bool Collides(PhysicsShape* a, PhysicsShape* b) const;

 private:
  void PreStep(float dt);
  void PostStep(float dt);
  void ManualTriggers();
  void EndPair(size_t index);
  void Deliver(const Event& e, bool sideA);
};

}  // namespace engine::physics_detail
