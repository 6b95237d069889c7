#pragma once
// The small separate "2D" world (vehicle wheels and pieces, a few hazards). It never interacts
// with the main world. Angles here are in degrees and angular velocities in degrees/s.
// Callbacks: OnCollisionEnter2D and OnTriggerEnter2D after each step.
#include <limits>

#include "engine/physics/PhysicsBase.h"

namespace engine {

class Rigidbody2D;
class Collider2D;

enum class ForceMode2D { Force = 0, Impulse = 1 };

// Rigidbody2D::constraints flags.
enum RigidbodyConstraints2D : int {
  None2D = 0,
  FreezePositionX2D = 1,
  FreezePositionY2D = 2,
  FreezeRotation2D = 4,
  FreezePosition2D = 3,
  FreezeAll2D = 7,
};

struct ContactPoint2D {
  Vec2 point;
  Vec2 normal;  // from the other collider towards this one
  float separation = 0;
};

class Collision2D {
 public:
  Collider2D* collider = nullptr;       // the other collider
  Collider2D* otherCollider = nullptr;  // this object's collider
  Rigidbody2D* rigidbody = nullptr;     // the other body, or null
  GameObject* gameObject = nullptr;     // the other collider's object
  Transform* transform = nullptr;
  Vec2 relativeVelocity;  // other minus this, before the step resolved the impact
  ContactPoint2D contacts[2];
  int contactCount = 0;
  const ContactPoint2D& GetContact(int i) const { return contacts[i]; }
};

class Rigidbody2D : public PhysicsBody {
 public:
  Rigidbody2D() : PhysicsBody(1) {}
  float mass = 1;
  float drag = 0;
  float angularDrag = 0.05f;
  float gravityScale = 1;
  bool isKinematic = false;
  bool simulated = true;  // false: no collisions (the body still moves by its velocity)
  int constraints = RigidbodyConstraints2D::None2D;
  Vec2 centerOfMass;
  bool automaticCenterOfMass = true;

  Vec2 velocity() const;
  void SetVelocity(Vec2 v);
  float angularVelocity() const;  // degrees/s
  void SetAngularVelocity(float degreesPerSecond);
  Vec2 position() const;
  float rotation() const;  // degrees
  Vec2 worldCenterOfMass() const;
  void AddForce(Vec2 force, ForceMode2D mode = ForceMode2D::Force);
  void AddTorque(float torque, ForceMode2D mode = ForceMode2D::Force);
  void AddForceAtPosition(Vec2 force, Vec2 position, ForceMode2D mode = ForceMode2D::Force);
  void MovePosition(Vec2 p);
  void MoveRotation(float degrees);

  void _ReadConfig(physics_detail::BodyConfig& out) const override;
};

class Collider2D : public PhysicsShape {
 public:
  Collider2D() : PhysicsShape(1) {}
  Vec2 offset;
  Rigidbody2D* attachedRigidbody() const;
};

class BoxCollider2D : public Collider2D {
 public:
  Vec2 size{1, 1};
  void _Geometry(physics_detail::GeometrySink& sink) const override;
};

class CircleCollider2D : public Collider2D {
 public:
  float radius = 0.5f;
  void _Geometry(physics_detail::GeometrySink& sink) const override;
};

struct JointMotor2D {
  float motorSpeed = 0;  // degrees/s
  float maxMotorTorque = 10000;
};
struct JointSuspension2D {
  float dampingRatio = 0.7f;
  float frequency = 2;  // Hz; 0 makes the suspension rigid
  float angle = 90;     // world direction of the suspension, degrees
};

// A wheel: the connected body spins on this body's anchor and rides a spring along the
// suspension direction; an optional motor drives the spin.
class WheelJoint2D : public PhysicsJoint {
 public:
  WheelJoint2D() : PhysicsJoint(1) {}
  Ref<Rigidbody2D> connectedBody;
  Vec2 anchor;
  Vec2 connectedAnchor;
  bool autoConfigureConnectedAnchor = true;
  bool useMotor = false;
  JointMotor2D motor;
  JointSuspension2D suspension;

  float jointSpeed() const;  // degrees/s of the wheel relative to this body
  float jointTranslation() const;

  PhysicsBody* _Connected() const override;
  b2Joint* _Create(physics_detail::World& w, PhysicsBody* self, PhysicsBody* connected) override;
  void _PreStep(float dt) override;

 private:
  bool _appliedMotor = false;
  float _appliedSpeed = 0, _appliedTorque = 0;
};

class FixedJoint2D : public PhysicsJoint {
 public:
  FixedJoint2D() : PhysicsJoint(1) {}
  Ref<Rigidbody2D> connectedBody;
  float dampingRatio = 0;
  float frequency = 0;  // Hz; 0 = rigid
  PhysicsBody* _Connected() const override;
  b2Joint* _Create(physics_detail::World& w, PhysicsBody* self, PhysicsBody* connected) override;
};

struct RaycastHit2D {
  Vec2 point;
  Vec2 normal;
  float distance = 0;
  float fraction = 0;
  Collider2D* collider = nullptr;
  Rigidbody2D* rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
  Transform* transform() const { return collider ? &collider->gameObject()->transform : nullptr; }
  explicit operator bool() const { return collider != nullptr; }
};

class Physics2D {
 public:
  static constexpr int DefaultRaycastLayers = ~(1 << 2);
  static Vec2 gravity;  // default (0, -9.81)
  static int velocityIterations;
  static int positionIterations;

  // Nearest hit; triggers are not hit. A ray that starts inside a collider does not hit it.
  static RaycastHit2D Raycast(Vec2 origin, Vec2 direction,
                              float distance = std::numeric_limits<float>::infinity(),
                              int layerMask = DefaultRaycastLayers);
  static void IgnoreCollision(Collider2D* a, Collider2D* b, bool ignore = true);
  static bool GetIgnoreCollision(const Collider2D* a, const Collider2D* b);
  static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layerA, int layerB);
  static void ResetSettings();
};

}  // namespace engine
