#pragma once
// The machinery shared by both physics worlds (the main one and the small "2D" one): bodies,
// shapes and joints as components. Game code uses the faces in Physics.h and Physics2D.h; the
// bases here carry the bookkeeping the worlds need. Everything lives in the picture plane:
// positions x, y; rotation about the depth axis; depth is ignored.
//
// Bodies, shapes and joints are created from their components: a body when its Rigidbody is
// enabled, shapes and joints lazily at the start of the next physics step (so set-up code that
// scales or moves objects in Awake is seen), or at once when a query needs them.
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

class b2Body;
class b2Fixture;
class b2Joint;
struct b2Vec2;

namespace engine {

class PhysicsShape;
class PhysicsJoint;

namespace physics_detail {
struct World;
World& GetWorld(int kind);  // 0: main world, 1: the "2D" world

// What a body asks of the simulation, normalised over both faces.
struct BodyConfig {
  float mass = 1;
  float linearDamping = 0;
  float angularDamping = 0;
  float gravityScale = 1;
  Vec2 centerOfMass;  // object-local
  bool automaticCenterOfMass = true;
  bool kinematic = false;
  bool detectCollisions = true;
  uint8_t freeze = 0;  // kFreezeX | kFreezeY | kFreezeRotation
  bool operator==(const BodyConfig&) const = default;
};
constexpr uint8_t kFreezeX = 1, kFreezeY = 2, kFreezeRotation = 4;

// Receives a collider's geometry in its object's local space.
class GeometrySink {
 public:
  virtual void Circle(Vec3 localCenter, float localRadius) = 0;
  // Convex, counter-clockwise or clockwise, 3..8 points.
  virtual void Polygon(const Vec3* localPoints, int count) = 0;
  // A capsule: every point within localRadius of the segment a-b.
  virtual void Capsule(Vec3 localA, Vec3 localB, float localRadius) = 0;

 protected:
  ~GeometrySink() = default;
};
}  // namespace physics_detail

// A simulated body (Rigidbody, Rigidbody2D).
class PhysicsBody : public Component {
 public:
  ~PhysicsBody() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  unsigned frameCalls() const override { return 0; }

  bool IsSleeping() const;
  void Sleep();
  void WakeUp();

  // ---- internal: the worlds' bookkeeping ----
  virtual void _ReadConfig(physics_detail::BodyConfig& out) const = 0;
  const int _worldKind;
  b2Body* _body = nullptr;
  physics_detail::BodyConfig _applied;
  int _activeIndex = -1;
  bool _everEnabled = false;
  bool _massDirty = true;
  bool _drivenAncestor = false;  // an ancestor object carries a body of the same world
  bool _mirrored = false;        // the object is a mirror image in the plane (turned about y)
  bool _moving = false;          // moved by a kinematic move call this step
  bool _hasMoveTarget = false, _hasRotTarget = false;
  Vec2 _moveTarget;
  float _rotTarget = 0;      // world body angle, radians
  Quat _refRot;              // object world rotation when the body angle was _refAngle
  float _refAngle = 0;
  float _refCos = 1, _refSin = 0;  // of _refAngle once _refTrig is set (taken when first needed)
  bool _refTrig = true;
  float _z = 0;              // depth of the object, kept on write-back
  Vec3 _scale{1, 1, 1};      // object scale the shapes were built for
  uint32_t _syncedVersion = 0;
  Vec2 _lastPos;
  float _lastAngle = 0;
  Vec2 _force, _impulse;     // pending for the next step
  float _torque = 0, _angularImpulse = 0;
  Vec2 _frozenPos;
  std::vector<PhysicsShape*> _shapes;
  std::vector<PhysicsJoint*> _joints;
  int _stretchingJoints = 0;  // yielding joints among _joints (their two bodies still do not touch)  // joints that use this body (either end)

 protected:
  // Room for its first shapes, made with the body (see PhysicsShape's constructor).
  explicit PhysicsBody(int worldKind) : _worldKind(worldKind) { _shapes.reserve(2); }
  physics_detail::World& _W() const { return physics_detail::GetWorld(_worldKind); }
  Vec2 _GetVelocity() const;
  void _SetVelocity(Vec2 v);
  float _GetAngularVelocity() const;  // rad/s
  void _SetAngularVelocity(float w);
  Vec2 _GetPosition() const;
  float _GetAngle() const;  // body angle, radians (mirrored bodies: of the mirror frame)
  Quat _GetRotation() const;
  Vec2 _GetWorldCenterOfMass() const;
  float _GetEffectiveMass() const;
  float _GetInertia() const;  // about the centre of mass
  // mode: 0 force, 1 impulse, 2 velocity change, 5 acceleration (as ForceMode).
  void _AddForce(Vec2 f, int mode);
  void _AddTorque(float t, int mode);
  void _AddForceAtPosition(Vec2 f, Vec2 worldPoint, int mode);
  void _MovePosition(Vec2 p);
  void _MoveRotationAngle(float bodyAngle);
  Vec2 _GetPointVelocity(Vec2 worldPoint) const;
};

// A collision shape (Collider, Collider2D). The shape belongs to the nearest body of its world
// on its object or an ancestor; without one it is static.
class PhysicsShape : public Component {
 public:
  bool isTrigger = false;
  float friction = 0.6f;
  float bounciness = 0;

  ~PhysicsShape() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  unsigned frameCalls() const override { return 0; }

  // Rebuilds the shape after its size fields changed (at the next step).
  void Refresh();

  // ---- internal ----
  virtual void _Geometry(physics_detail::GeometrySink& sink) const = 0;
  const int _worldKind;
  PhysicsBody* _attached = nullptr;
  b2Body* _staticBody = nullptr;  // own body when no rigid body carries the shape
  std::vector<b2Fixture*> _fixtures;
  std::vector<PhysicsShape*> _ignored;
  int _group = 0;  // shapes of one non-zero group never touch each other
  int _layer = 0;
  int _staticIndex = -1;
  bool _pending = false;
  bool _wasTrigger = false;
  bool _staticMirrored = false;
  Vec3 _staticScale{1, 1, 1};
  uint32_t _syncedVersion = 0;

 protected:
  // Room for the one fixture most shapes build, made with the shape: a shape first switched on
  // in play (a figure's colliders turned on at a strike) then builds without touching the heap.
  explicit PhysicsShape(int worldKind) : _worldKind(worldKind) { _fixtures.reserve(1); }
  PhysicsBody* _AttachedBody() const;
  physics_detail::World& _W() const { return physics_detail::GetWorld(_worldKind); }
  bool _Bounds(Vec2& min, Vec2& max) const;
};

// A joint from the body on its own object to a connected body (or the world when none).
class PhysicsJoint : public Component {
 public:
  float breakForce = std::numeric_limits<float>::infinity();
  float breakTorque = std::numeric_limits<float>::infinity();
  bool enableCollision = false;

  ~PhysicsJoint() override;
  // Disabling the component removes the joint; deactivating its object keeps it (its body
  // simply stops taking part).
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  unsigned frameCalls() const override { return 0; }

  // Reaction of the last step (newtons, newton-metres).
  float currentForce() const { return _lastForce; }
  float currentTorque() const { return _lastTorque; }

  // ---- internal ----
  virtual PhysicsBody* _Connected() const = 0;
  // Builds the Box2D joint; `a` is the connected (or ground) body, `b` this object's body.
  virtual b2Joint* _Create(physics_detail::World& w, PhysicsBody* self, PhysicsBody* connected) = 0;
  // Before each step: apply changed settings, springs and the like.
  virtual void _PreStep(float /*dt*/) {}
  // After each step (limit bounces and the like).
  virtual void _PostStep(float /*dt*/) {}
  // A joint whose two bodies are both kinematic or static does no work. Joints that can leave
  // the solver meanwhile keep their frame here (returning true) and are built again from it,
  // unchanged, when one of the bodies turns dynamic (an animated figure that is struck).
  virtual bool _Rest() { return false; }
  virtual b2Joint* _Wake(physics_detail::World& /*w*/) { return nullptr; }
  // Joints that give way under a large load: the force above which they do (infinite: never),
  // and the switch into the stretching state (after a step whose reaction passed it).
  virtual float _YieldForce() const { return std::numeric_limits<float>::infinity(); }
  virtual void _Yield(physics_detail::World& /*w*/) {}
  const int _worldKind;
  b2Joint* _joint = nullptr;  // null while resting or yielding
  bool _resting = false;
  bool _yielding = false;
  void SetYielding(bool on);
  PhysicsBody* _self = nullptr;
  PhysicsBody* _other = nullptr;
  int _liveIndex = -1;
  bool _pending = false;
  bool _broken = false;
  float _extraTorque = 0;  // impulse-based drives of the last step, as torque
  float _lastForce = 0, _lastTorque = 0;

 protected:
  explicit PhysicsJoint(int worldKind) : _worldKind(worldKind) {}
  physics_detail::World& _W() const { return physics_detail::GetWorld(_worldKind); }
  // Creates the Box2D joint now if both bodies exist.
  void _EnsureCreated() const;
};

}  // namespace engine
