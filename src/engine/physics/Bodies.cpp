/*
 * Ties a scene object to a Box2D body and passes motion, forces and move targets between them,
 * with the 3D and 2D rigid bodies as thin fronts that only convert vectors, units and modes. The
 * first enable builds the body from the config and the transform; later ones switch the same body
 * back on, and disabling only switches it off. Velocities go straight into Box2D, while forces,
 * torques and move targets are only stored in members here. While there is no body, position and
 * angle are read from the transform and velocities read as zero.
 */
#include <cmath>

#include "engine/physics/Physics.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/World.h"

namespace engine {

using namespace physics_detail;

namespace {
inline Quat RotZ(float radians) {
  float h = radians * 0.5f;
  return {0, 0, Mathf::Sin(h), Mathf::Cos(h)};
}
constexpr float kTwoPi = 6.28318530717958647692f;
}  // namespace

// ---------------------------------------------------------------- PhysicsBody

PhysicsBody::~PhysicsBody() {
  // Component destruction can come after the worlds are gone, so WorldsAlive is asked before _W is
  // touched.
  if (_body && WorldsAlive()) _W().BodyGone(this);
}

void PhysicsBody::OnEnable() {
  World& w = _W();
  b2World& bw = w.Get();
  if (!_body) {
    BodyConfig c;
    _ReadConfig(c);
    const Transform& t = transform();
    PlanePose pose = PoseOf(t);
    b2BodyDef def;
    def.type = c.kinematic ? b2_kinematicBody : b2_dynamicBody;
    def.position = B(pose.p);
    def.angle = pose.angle;
    // Box2D asserts that damping is not negative, hence the clamp here and on the next line.
    def.linearDamping = std::max(0.f, c.linearDamping);
    def.angularDamping = std::max(0.f, c.angularDamping);
    def.gravityScale = c.gravityScale;
    // Only the rotation freeze has a field in b2BodyDef; the X and Y freezes stay as flags in the
    // config.
    def.fixedRotation = (c.freeze & kFreezeRotation) != 0;
    // The way back from a Box2D body to its component.
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    _body = bw.CreateBody(&def);
    ++w.bodyCount;
    _applied = c;
    _mirrored = pose.mirrored;
    // Box2D knows a single angle, so the full rotation is kept beside the angle it belonged to;
    // _GetRotation and MoveRotation work from this pair.
    _refRot = t.rotation();
    _refAngle = pose.angle;
    _refCos = Mathf::Cos(pose.angle);
    _refSin = Mathf::Sin(pose.angle);
    _refTrig = true;
    // Depth takes no part in the simulation; Rigidbody::position hands this value back.
    _z = t.position().z;
    _scale = t.lossyScale();
    _lastPos = pose.p;
    _lastAngle = pose.angle;
    _syncedVersion = t.worldVersion();
    _massDirty = true;
    _drivenAncestor = false;
    // Looks up the whole parent chain for another body of the same world kind and stops at the
    // first one found.
    for (GameObject* g = gameObject()->parentObject(); g && !_drivenAncestor; g = g->parentObject())
      for (size_t i = 0; i < g->componentCount(); ++i)
        if (auto* b = dynamic_cast<PhysicsBody*>(g->componentAt(i)); b && b->_worldKind == _worldKind) {
          _drivenAncestor = true;
          break;
        }
    // Shapes already built (static, or on an ancestor's body) now belong to this body.
    std::vector<PhysicsShape*> shapes;
    gameObject()->GetComponentsInChildren<PhysicsShape>(shapes, false);
    // Shapes of the other world kind, inactive ones and those already on this body are passed
    // over.
    for (auto* s : shapes)
      if (s->_worldKind == _worldKind && s->isActiveAndEnabled() && s->_attached != this) w.QueueShape(s);
  } else {
    // The body kept its old velocity while it was off, so it is cleared here and the object starts
    // again at rest from its transform.
    _body->SetEnabled(true);
    w.Teleport(this);
    _body->SetLinearVelocity(b2Vec2_zero);
    _body->SetAngularVelocity(0);
    _body->SetAwake(true);
  }
  _everEnabled = true;
  // Forces gathered before this enable are dropped and do not act on the first step.
  _force = _impulse = {};
  _torque = _angularImpulse = 0;
  w.AddActive(this);
}

void PhysicsBody::OnDisable() {
  if (!WorldsAlive()) return;
  if (_body) _body->SetEnabled(false);
  _W().RemoveActive(this);
  // A move target left over from before must not pull the body after the next enable.
  _hasMoveTarget = _hasRotTarget = _moving = false;
}

void PhysicsBody::OnDestroy() {
  if (WorldsAlive()) _W().BodyGone(this);
}

bool PhysicsBody::IsSleeping() const { return _body && !_body->IsAwake(); }
void PhysicsBody::Sleep() {
  if (_body) _body->SetAwake(false);
}
void PhysicsBody::WakeUp() {
  if (_body) _body->SetAwake(true);
}

Vec2 PhysicsBody::_GetVelocity() const { return _body ? V(_body->GetLinearVelocity()) : Vec2{}; }
void PhysicsBody::_SetVelocity(Vec2 v) {
  if (_body) _body->SetLinearVelocity(B(v));
}
float PhysicsBody::_GetAngularVelocity() const { return _body ? _body->GetAngularVelocity() : 0.f; }
void PhysicsBody::_SetAngularVelocity(float w) {
  if (_body) _body->SetAngularVelocity(w);
}
Vec2 PhysicsBody::_GetPosition() const { return _body ? V(_body->GetPosition()) : transform().position().xy(); }
float PhysicsBody::_GetAngle() const { return _body ? _body->GetAngle() : PoseOf(transform()).angle; }
Quat PhysicsBody::_GetRotation() const {
  if (!_body) return transform().rotation();
  // The saved rotation is turned about the depth axis by what the body has turned since. With
  // _refAngle 0.2 and a body angle of 0.5 the turn is 0.3 radians, and any tilt in _refRot is
  // kept.
  return (RotZ(_body->GetAngle() - _refAngle) * _refRot).normalized();
}
Vec2 PhysicsBody::_GetWorldCenterOfMass() const { return _body ? V(_body->GetWorldCenter()) : _GetPosition(); }
// Reads the component's current mass, so a change counts at once; the floor keeps it above zero.
float PhysicsBody::_GetEffectiveMass() const {
  BodyConfig c;
  _ReadConfig(c);
  return std::max(c.mass, 1e-7f);
}
float PhysicsBody::_GetInertia() const {
  if (!_body || _body->GetType() != b2_dynamicBody) return 0;
  b2Vec2 lc = _body->GetLocalCenter();
  // Box2D reports inertia about the body's origin; taking off mass times squared distance gives it
  // about the centre of mass. With mass 2, the centre 0.5 away and 0.8 reported, the result is 0.8
  // - 0.5 = 0.3.
  return _body->GetInertia() - _body->GetMass() * b2Dot(lc, lc);
}

// The numbers are the cast values of ForceMode and ForceMode2D, so those enums must keep them.
// Modes 5 and 2 scale by mass: with mass 2, a push of (3, 0) in mode 5 adds (6, 0) to _force.
// Other numbers add nothing.
void PhysicsBody::_AddForce(Vec2 f, int mode) {
  switch (mode) {
    case 0: _force += f; break;
    case 5: _force += f * _GetEffectiveMass(); break;
    case 1: _impulse += f; break;
    case 2: _impulse += f * _GetEffectiveMass(); break;
    default: break;
  }
}

// As _AddForce, but modes 5 and 2 scale by inertia, which is 0 without a dynamic body, so there
// they add nothing.
void PhysicsBody::_AddTorque(float t, int mode) {
  switch (mode) {
    case 0: _torque += t; break;
    case 5: _torque += t * _GetInertia(); break;
    case 1: _angularImpulse += t; break;
    case 2: _angularImpulse += t * _GetInertia(); break;
    default: break;
  }
}

void PhysicsBody::_AddForceAtPosition(Vec2 f, Vec2 p, int mode) {
  Vec2 r = p - _GetWorldCenterOfMass();
  // The lever arm crossed with the force: r = (1, 0) and f = (0, 2) give a torque of 2. It is
  // scaled by mass below and not sent through _AddTorque, which would scale it by inertia.
  float torque = r.x * f.y - r.y * f.x;
  _AddForce(f, mode);
  if (mode == 0 || mode == 5)
    _torque += mode == 5 ? torque * _GetEffectiveMass() : torque;
  else
    _angularImpulse += mode == 2 ? torque * _GetEffectiveMass() : torque;
}

void PhysicsBody::_MovePosition(Vec2 p) {
  _hasMoveTarget = true;
  _moveTarget = p;
}

void PhysicsBody::_MoveRotationAngle(float a) {
  float cur = _GetAngle();
  // Shifts the target by whole turns to the one nearest the current angle, as body angles are not
  // wrapped. With cur 6.2 and a 0.1, one turn is added and the target is 6.383, a turn of 0.183
  // and not of -6.1.
  _rotTarget = a + std::round((cur - a) / kTwoPi) * kTwoPi;
  _hasRotTarget = true;
}

Vec2 PhysicsBody::_GetPointVelocity(Vec2 p) const {
  return _body ? V(_body->GetLinearVelocityFromWorldPoint(B(p))) : Vec2{};
}

// ---------------------------------------------------------------- Rigidbody

void Rigidbody::_ReadConfig(BodyConfig& c) const {
  c.mass = mass;
  c.linearDamping = drag;
  c.angularDamping = angularDrag;
  c.gravityScale = useGravity ? 1.f : 0.f;
  c.centerOfMass = centerOfMass.xy();
  c.automaticCenterOfMass = automaticCenterOfMass;
  c.kinematic = isKinematic;
  c.detectCollisions = detectCollisions;
  // Only X, Y and the rotation about Z are carried over, since the body lives in the XY plane.
  c.freeze = (uint8_t)(((constraints & FreezePositionX) ? kFreezeX : 0) | ((constraints & FreezePositionY) ? kFreezeY : 0) |
                       ((constraints & FreezeRotationZ) ? kFreezeRotation : 0));
}

Vec3 Rigidbody::velocity() const { return Vec3(_GetVelocity()); }
void Rigidbody::SetVelocity(Vec3 v) { _SetVelocity(v.xy()); }
Vec3 Rigidbody::angularVelocity() const { return {0, 0, _GetAngularVelocity()}; }
void Rigidbody::SetAngularVelocity(Vec3 w) { _SetAngularVelocity(w.z); }
Vec3 Rigidbody::position() const {
  Vec2 p = _GetPosition();
  return {p.x, p.y, _body ? _z : transform().position().z};
}
Quat Rigidbody::rotation() const { return _GetRotation(); }
Vec3 Rigidbody::worldCenterOfMass() const { return Vec3(_GetWorldCenterOfMass()); }
void Rigidbody::SetCenterOfMass(Vec3 local) {
  centerOfMass = local;
  automaticCenterOfMass = false;
}
void Rigidbody::ResetCenterOfMass() {
  automaticCenterOfMass = true;
  if (_body) _massDirty = true;
}
float Rigidbody::inertia() const { return _GetInertia(); }

void Rigidbody::AddForce(Vec3 f, ForceMode mode) { _AddForce(f.xy(), (int)mode); }
// The force is turned by the body's rotation first and loses its depth part afterwards; the other
// order would give a wrong result for a tilted body.
void Rigidbody::AddRelativeForce(Vec3 f, ForceMode mode) { _AddForce((rotation() * f).xy(), (int)mode); }
void Rigidbody::AddTorque(Vec3 t, ForceMode mode) { _AddTorque(t.z, (int)mode); }
void Rigidbody::AddForceAtPosition(Vec3 f, Vec3 p, ForceMode mode) { _AddForceAtPosition(f.xy(), p.xy(), (int)mode); }
void Rigidbody::MovePosition(Vec3 p) { _MovePosition(p.xy()); }
void Rigidbody::MoveRotation(Quat q) {
  // The body angle whose written-back rotation is q.
  Quat d = q.normalized() * _refRot.inverse();
  // A turn by t about Z has z = sin(t/2) and w = cos(t/2), so twice the arctangent gives t back: z
  // 0.383 and w 0.924 give 0.785, an eighth of a turn.
  _MoveRotationAngle(_refAngle + 2.f * Mathf::Atan2(d.z, d.w));
}
Vec3 Rigidbody::GetPointVelocity(Vec3 p) const { return Vec3(_GetPointVelocity(p.xy())); }

// ---------------------------------------------------------------- Rigidbody2D

void Rigidbody2D::_ReadConfig(BodyConfig& c) const {
  c.mass = mass;
  c.linearDamping = drag;
  c.angularDamping = angularDrag;
  c.gravityScale = gravityScale;
  c.centerOfMass = centerOfMass;
  c.automaticCenterOfMass = automaticCenterOfMass;
  c.kinematic = isKinematic;
  c.detectCollisions = simulated;
  c.freeze = (uint8_t)(((constraints & FreezePositionX2D) ? kFreezeX : 0) |
                       ((constraints & FreezePositionY2D) ? kFreezeY : 0) |
                       ((constraints & FreezeRotation2D) ? kFreezeRotation : 0));
}

Vec2 Rigidbody2D::velocity() const { return _GetVelocity(); }
void Rigidbody2D::SetVelocity(Vec2 v) { _SetVelocity(v); }
// The 2D front speaks degrees, the body radians; the angle and spin methods here convert at this
// border.
float Rigidbody2D::angularVelocity() const { return _GetAngularVelocity() * Mathf::Rad2Deg; }
void Rigidbody2D::SetAngularVelocity(float d) { _SetAngularVelocity(d * Mathf::Deg2Rad); }
Vec2 Rigidbody2D::position() const { return _GetPosition(); }
float Rigidbody2D::rotation() const { return _GetAngle() * Mathf::Rad2Deg; }
Vec2 Rigidbody2D::worldCenterOfMass() const { return _GetWorldCenterOfMass(); }
void Rigidbody2D::AddForce(Vec2 f, ForceMode2D mode) { _AddForce(f, (int)mode); }
void Rigidbody2D::AddTorque(float t, ForceMode2D mode) { _AddTorque(t, (int)mode); }
void Rigidbody2D::AddForceAtPosition(Vec2 f, Vec2 p, ForceMode2D mode) { _AddForceAtPosition(f, p, (int)mode); }
void Rigidbody2D::MovePosition(Vec2 p) { _MovePosition(p); }
void Rigidbody2D::MoveRotation(float degrees) { _MoveRotationAngle(degrees * Mathf::Deg2Rad); }

}  // namespace engine
