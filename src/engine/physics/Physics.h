#pragma once
// The main physics world: rigid bodies moving in the picture plane and rotating about the depth
// axis, colliders, hinge / fixed / configurable joints, contacts, triggers, layers, ray casts.
//
// Units and conventions:
// - Positions in world units; velocity in units/s; angularVelocity in radians/s about +z
//   (counter-clockwise positive); hinge angles, limits and spring targets in degrees, hinge
//   velocity and motor target velocity in degrees/s.
// - Drag: every step v <- v / (1 + dt * drag) (angularDrag likewise for the spin).
// - Forces added with ForceMode::Force / Acceleration act during the next step; impulses and
//   velocity changes take effect at the next step as well (velocity() reads the old value
//   until then).
// - Contact callbacks (OnCollisionEnter / Stay / Exit, OnTriggerEnter / Stay / Exit) run after
//   each step, to every component of the collider's object and of its body's object (also to
//   disabled components, so that a handler may enable them). Stay comes every step while
//   touching. relativeVelocity is the other body's velocity minus this one's (linear, at the
//   centres of mass); on Enter it is taken when the shapes met within the step, before the
//   solver resolved the impact; on Stay it is read after the step. A shape made of several
//   pieces (capsule, cut polygon) meets another shape as one pair.
// - Triggers pair with everything that moves, kinematic bodies included (a kinematic body in a
//   static trigger reports enter / stay / exit); switching a body between kinematic and dynamic
//   inside a trigger does not end the overlap. Ray casts never hit triggers.
// - Kinematic bodies move only with their object (a teleport) or by MovePosition /
//   MoveRotation (a swept move that pushes); a velocity set on them is not kept.
// - Deactivating an object takes its bodies and colliders out (touching pairs end with Exit);
//   activating it puts them back where the object is, at rest.
// - Shapes are built in their body's frame from the collider's object (position, rotation and
//   scale). Moving or scaling the body's own object is followed; a child collider object moved
//   relative to its body after set-up is not (call Refresh()).
// - Defaults follow the usual engine: mass 1, drag 0, angularDrag 0.05, friction 0.6,
//   breakForce / breakTorque infinite. A hinge spring is an implicit spring-damper on the joint
//   angle (torque = spring x (target - angle) - damper x speed, radians), stable at any stiffness.
// - Box2D's per-step translation limit applies: at most 2 units per step (100 units/s at the
//   default 0.02 s step).
// - An object turned 180 degrees about the vertical axis (or scaled negatively in x) is simulated
//   as the mirror image: its shapes, anchors, hinge angles, limits, spring targets and motor
//   directions mirror with it.
#include <cstdint>
#include <limits>

#include "engine/physics/PhysicsBase.h"

namespace engine {

class Rigidbody;
class Collider;

enum class ForceMode { Force = 0, Impulse = 1, VelocityChange = 2, Acceleration = 5 };

// Flags of Rigidbody::constraints. In the plane only FreezePositionX / Y and FreezeRotationZ
// have an effect; depth position and off-plane rotations are always frozen.
enum RigidbodyConstraints : int {
  None = 0,
  FreezePositionX = 2,
  FreezePositionY = 4,
  FreezePositionZ = 8,
  FreezeRotationX = 16,
  FreezeRotationY = 32,
  FreezeRotationZ = 64,
  FreezePosition = 14,
  FreezeRotation = 112,
  FreezeAll = 126,
};

struct ContactPoint {
  Vec3 point;
  Vec3 normal;  // points from the other collider towards this one
  float separation = 0;
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

// Up to two points per touching pair (Box2D manifolds).
struct ContactList {
  ContactPoint items[2];
  int count = 0;
  int size() const { return count; }
  bool empty() const { return count == 0; }
  const ContactPoint& operator[](int i) const { return items[i]; }
  const ContactPoint* begin() const { return items; }
  const ContactPoint* end() const { return items + count; }
};

// Handed to OnCollisionEnter / Stay / Exit; valid during the call only.
class Collision {
 public:
  Collider* collider = nullptr;    // the other collider
  Rigidbody* rigidbody = nullptr;  // its body, or null for a static collider
  GameObject* gameObject = nullptr;  // the other collider's object
  Transform* transform = nullptr;  // the other body's object, else the collider's
  Vec3 relativeVelocity;
  ContactList contacts;
  int contactCount() const { return contacts.count; }
  const ContactPoint& GetContact(int i) const { return contacts.items[i]; }
};

class Rigidbody : public PhysicsBody {
 public:
  Rigidbody() : PhysicsBody(0) {}
  // Content fields; changes take effect at the next step.
  float mass = 1;
  float drag = 0;
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;
  bool detectCollisions = true;
  int constraints = RigidbodyConstraints::None;
  Vec3 centerOfMass;                 // object-local; used when automaticCenterOfMass is off
  bool automaticCenterOfMass = true;  // content that gives centerOfMass turns this off

  Vec3 velocity() const;
  void SetVelocity(Vec3 v);
  Vec3 angularVelocity() const;  // rad/s about z
  void SetAngularVelocity(Vec3 w);
  Vec3 position() const;
  Quat rotation() const;
  Vec3 worldCenterOfMass() const;
  void SetCenterOfMass(Vec3 local);
  void ResetCenterOfMass();
  float inertia() const;  // about the centre of mass, in the plane

  void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(Vec3 localForce, ForceMode mode = ForceMode::Force);
  void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);  // z component counts
  void AddForceAtPosition(Vec3 force, Vec3 worldPosition, ForceMode mode = ForceMode::Force);
  // Kinematic bodies move there during the next step (pushing what they meet); dynamic bodies
  // are placed there at the next step.
  void MovePosition(Vec3 p);
  void MoveRotation(Quat q);
  Vec3 GetPointVelocity(Vec3 worldPoint) const;

  void _ReadConfig(physics_detail::BodyConfig& out) const override;
};

// Collider base of the main world: its object's layer and tag, enabled flag, trigger flag,
// friction and bounciness.
class Collider : public PhysicsShape {
 public:
  Collider() : PhysicsShape(0) {}
  Rigidbody* attachedRigidbody() const;
  // World bounds in the plane (z spans the object's depth).
  struct Bounds {
    Vec3 min, max;
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 size() const { return max - min; }
    Vec3 extents() const { return (max - min) * 0.5f; }
  };
  Bounds bounds() const;
};

class BoxCollider : public Collider {
 public:
  Vec3 size{1, 1, 1};
  Vec3 center;
  void _Geometry(physics_detail::GeometrySink& sink) const override;
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;
  Vec3 center;
  void _Geometry(physics_detail::GeometrySink& sink) const override;
};
// The same shape under its plane name.
class CircleCollider : public SphereCollider {};

// A capsule along x (direction 0), y (1) or depth (2: seen end-on, a circle). height is the
// full length including the caps.
class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2;
  int direction = 1;
  Vec3 center;
  void _Geometry(physics_detail::GeometrySink& sink) const override;
};

// A polygon in the object's plane; concave outlines are split into triangles.
class PolygonCollider : public Collider {
 public:
  std::vector<Vec2> points;
  Vec2 offset;
  void _Geometry(physics_detail::GeometrySink& sink) const override;
};

struct JointLimits {
  float min = 0, max = 0;  // degrees
  float bounciness = 0;    // 0..1: share of the joint speed kept, reversed, when a limit is hit
  float bounceMinVelocity = 0.2f;  // degrees/s below which a limit does not bounce
  float contactDistance = 0;
};
struct JointSpring {
  float spring = 0;          // torque per radian
  float damper = 0;          // torque per radian/s
  float targetPosition = 0;  // degrees
};
struct JointMotor {
  float targetVelocity = 0;  // degrees/s
  float force = 0;           // largest torque
  bool freeSpin = false;     // only drives, never brakes
};

class HingeJoint : public PhysicsJoint {
 public:
  HingeJoint() : PhysicsJoint(0) {}
  Ref<Rigidbody> connectedBody;
  Vec3 anchor;           // this object's local space
  Vec3 connectedAnchor;  // the connected object's local space (world when none)
  bool autoConfigureConnectedAnchor = true;
  Vec3 axis{0, 0, 1};    // local; only its depth sign matters in the plane
  bool useLimits = false;
  JointLimits limits;
  bool useSpring = false;
  JointSpring spring;
  bool useMotor = false;  // a running motor takes precedence over the spring
  JointMotor motor;
  bool enablePreprocessing = true;  // kept for content; the solver does not need it
  // A pin that gives way: when holding the two bodies together takes more than this force (in
  // one step), the joint stretches instead, pulling the bodies back together with at most this
  // force, and holds rigidly again once the anchors meet (limits do not act meanwhile). Infinite:
  // always rigid. Limbs of a ragdoll tear loose this way under violent hits.
  float yieldForce = std::numeric_limits<float>::infinity();
  // How far it stretches before it stops pulling back (the pull fades to nothing over this
  // distance); infinite: it always pulls with the full yield force.
  float yieldDistance = std::numeric_limits<float>::infinity();

  float angle() const;     // degrees, 0 at the pose the joint was made in
  float velocity() const;  // degrees/s
  // How far apart the two anchors are (world units); 0 unless the joint is stretching.
  float stretch() const;
  bool stretching() const { return _yielding; }

  PhysicsBody* _Connected() const override;
  b2Joint* _Create(physics_detail::World& w, PhysicsBody* self, PhysicsBody* connected) override;
  void _PreStep(float dt) override;
  void _PostStep(float dt) override;
  bool _Rest() override;
  b2Joint* _Wake(physics_detail::World& w) override;
  float _YieldForce() const override { return yieldForce; }
  void _Yield(physics_detail::World& w) override;

 private:
  float _Sign() const;
  // The two anchors in world space from the kept frame (while resting or stretching).
  void _KeptAnchors(b2Vec2& a, b2Vec2& b) const;
  float _KeptAngle() const;  // joint angle (Box2D's sign) from the kept frame
  void _SaveFrame();
  void _ApplySpring(b2Body* a, b2Body* b, float theta, float w, float dt);
  void _PreStepStretching(float dt);
  float _speedBefore = 0;  // joint speed (this joint's sign) before the step
  Vec2 _restAnchorA, _restAnchorB;  // the Box2D frame kept while resting or stretching
  float _restReference = 0;
  float _stretchMost = 0;  // widest gap of the current stretch
  int _stretchSteps = 0;
  struct Applied {
    bool useLimits = false, useMotor = false;
    float lower = 0, upper = 0, speed = 0, torque = 0;
    bool operator==(const Applied&) const = default;
  } _appliedState;
  bool _appliedUseSpring = false;
  JointSpring _appliedSpring;
};

// Holds two bodies in their relative pose.
class FixedJoint : public PhysicsJoint {
 public:
  FixedJoint() : PhysicsJoint(0) {}
  Ref<Rigidbody> connectedBody;
  PhysicsBody* _Connected() const override;
  b2Joint* _Create(physics_detail::World& w, PhysicsBody* self, PhysicsBody* connected) override;
};

// Only the locked configuration is supported: it acts as a fixed joint.
class ConfigurableJoint : public FixedJoint {};

struct RaycastHit {
  Vec3 point;
  Vec3 normal;
  float distance = 0;
  Collider* collider = nullptr;
  Rigidbody* rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
  Transform* transform() const;
};

class Physics {
 public:
  static constexpr int DefaultRaycastLayers = ~(1 << 2);  // all but "Ignore Raycast"
  static constexpr int AllLayers = ~0;
  static Vec3 gravity;  // default (0, -9.81, 0); read at each step
  static int velocityIterations;
  static int positionIterations;

  // Nearest hit of a ray, triggers excluded; layerMask selects object layers.
  static bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, int layerMask, RaycastHit& hit);
  static bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit,
                      float maxDistance = std::numeric_limits<float>::infinity(),
                      int layerMask = DefaultRaycastLayers);
  static bool Raycast(Vec3 origin, Vec3 direction, float maxDistance = std::numeric_limits<float>::infinity(),
                      int layerMask = DefaultRaycastLayers);

  static void IgnoreCollision(Collider* a, Collider* b, bool ignore = true);
  static bool GetIgnoreCollision(const Collider* a, const Collider* b);
  // The colliders under root (inactive ones too) stop touching one another, or touch again;
  // other colliders are not affected. Costs nothing per pair (one group per hierarchy), which
  // matters for a ragdoll whose parts overlap all the time.
  static void IgnoreCollisionsWithin(Transform* root, bool ignore = true);
  static bool GetIgnoreCollisionsWithin(const Collider* a, const Collider* b);
  static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layerA, int layerB);

  // Runs pending set-up (shapes, joints) now instead of at the next step.
  static void SyncTransforms();
  // Layer matrix, ignored pairs and gravity back to their defaults (tests, scene loads).
  static void ResetSettings();
  // Number of simulated bodies (enabled ones) in the world; for tests and tools.
  static int activeBodyCount();
};

}  // namespace engine
