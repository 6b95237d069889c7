/*
 * Builds the Box2D joints between a body and its connected body, or the world's ground body when
 * there is none, and runs their work around each step. Enabling only queues a joint; the angle,
 * speed and translation getters flush the queue first if theirs is still pending. A hinge is
 * either a rigid revolute joint, or at rest, or yielding, when the pin is destroyed and a limited
 * pull holds the anchors until they meet again. For the last two, the anchors and reference angle
 * saved by _SaveFrame stand in for the joint. Hinge angles and speeds pass through _Sign on their
 * way to and from Box2D.
 */
#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/World.h"

namespace engine {

using namespace physics_detail;

// ---------------------------------------------------------------- PhysicsJoint

PhysicsJoint::~PhysicsJoint() {
  // Only a joint that the world may still hold, created, pending or listed, has to be forgotten.
  if (WorldsAlive() && (_joint || _pending || _liveIndex >= 0)) _W().Forget(this);
}

void PhysicsJoint::OnEnable() {
  // A joint that exists already, rests or has broken must not be queued a second time.
  if (_joint || _resting || _broken) return;
  _W().Get();
  _W().QueueJoint(this);
}

void PhysicsJoint::OnDisable() {
  // Forgets the joint only when the component itself is switched off. If the whole object goes
  // inactive the joint stays, and OnEnable then finds it and returns early.
  if (WorldsAlive() && gameObject()->activeInHierarchy()) _W().Forget(this);
}

void PhysicsJoint::OnDestroy() {
  if (WorldsAlive()) _W().Forget(this);
}

// Both bodies count their yielding joints. The early return keeps the count balanced, since a
// repeated call would add or take away twice; _self and _other must stay the same between the two
// calls.
void PhysicsJoint::SetYielding(bool on) {
  if (on == _yielding) return;
  _yielding = on;
  int d = on ? 1 : -1;
  if (_self) _self->_stretchingJoints += d;
  if (_other) _other->_stretchingJoints += d;
}

void PhysicsJoint::_EnsureCreated() const {
  if (!_joint && _pending) _W().Flush();
}

namespace {
// Inverse inertia about the centre of mass, as Box2D reports inertia about the body's origin. The
// result 0 means that the body cannot be turned: static, kinematic or with fixed rotation.
float InvInertia(const b2Body* b) {
  if (b->GetType() != b2_dynamicBody) return 0;
  b2Vec2 lc = b->GetLocalCenter();
  float i = b->GetInertia() - b->GetMass() * b2Dot(lc, lc);
  return i > 0 ? 1.f / i : 0.f;
}

// Without a body the point is taken as a world point already. The depth is dropped after the
// transform, so a tilted object still gives the right spot in the plane.
b2Vec2 WorldPoint(const PhysicsBody* body, Vec3 local) {
  Vec3 w = body ? body->transform().TransformPoint(local) : local;
  return {w.x, w.y};
}
}  // namespace

// ---------------------------------------------------------------- HingeJoint

PhysicsBody* HingeJoint::_Connected() const { return connectedBody.get(); }

// An axis pointing to negative Z flips the sign and so does a mirrored body; both together cancel
// out.
float HingeJoint::_Sign() const {
  float s = axis.z < 0 ? -1.f : 1.f;
  return _self && _self->_mirrored ? -s : s;
}

b2Joint* HingeJoint::_Create(World& w, PhysicsBody* self, PhysicsBody* connected) {
  // Only the direction of the axis in depth matters. An axis such as (1, 0, 0) has none, and _Sign
  // then treats it as pointing to positive Z.
  if (std::fabs(axis.z) < 1e-6f)
    Log::Warning("HingeJoint on '" + gameObject()->Path() + "': the axis lies in the picture plane; using the depth axis");
  b2Body* a = connected ? connected->_body : w.Ground();
  // This object is body B, so Box2D's joint angle, B minus A, is its turn relative to the
  // connected body.
  b2Body* b = self->_body;
  b2Vec2 wa = WorldPoint(self, anchor);
  b2RevoluteJointDef def;
  def.bodyA = a;
  def.bodyB = b;
  if (autoConfigureConnectedAnchor) {
    // Both anchors start on the same world point; the connected one is also written back to the
    // public field, in the connected body's space or in world space.
    def.localAnchorA = a->GetLocalPoint(wa);
    Vec3 wa3(wa.x, wa.y, transform().position().z);
    connectedAnchor = connected ? connected->transform().InverseTransformPoint(wa3) : wa3;
  } else {
    def.localAnchorA = a->GetLocalPoint(WorldPoint(connected, connectedAnchor));
  }
  def.localAnchorB = b->GetLocalPoint(wa);
  // The pose at creation counts as angle 0: with b at 0.5 and a at 0.2 the reference is 0.3 and
  // the joint reads 0.
  def.referenceAngle = b->GetAngle() - a->GetAngle();
  def.collideConnected = enableCollision;
  _appliedState = {};
  // _PreStep clamps its torque to 0 or more, so -1 can never compare equal.
  _appliedState.torque = -1;  // apply everything at the first step
  // The opposite of the setting, so that a spring that is on counts as new and wakes both bodies.
  _appliedUseSpring = !useSpring;
  _self = self;
  return w.Get().CreateJoint(&def);
}

// Needs the live joint, so it has to run before DestroyJoint. With these values the anchors and
// the angle can be worked out from the bodies alone.
void HingeJoint::_SaveFrame() {
  auto* j = static_cast<b2RevoluteJoint*>(_joint);
  _restAnchorA = {j->GetLocalAnchorA().x, j->GetLocalAnchorA().y};
  _restAnchorB = {j->GetLocalAnchorB().x, j->GetLocalAnchorB().y};
  _restReference = j->GetReferenceAngle();
}

// World positions of the saved anchors. Without a connected body, anchor A is used as a world
// point as it stands.
void HingeJoint::_KeptAnchors(b2Vec2& a, b2Vec2& b) const {
  const b2Body* ba = _other && _other->_body ? _other->_body : nullptr;
  a = ba ? ba->GetWorldPoint(b2Vec2(_restAnchorA.x, _restAnchorA.y)) : b2Vec2(_restAnchorA.x, _restAnchorA.y);
  b = _self->_body->GetWorldPoint(b2Vec2(_restAnchorB.x, _restAnchorB.y));
}

float HingeJoint::_KeptAngle() const {
  float a = _other && _other->_body ? _other->_body->GetAngle() : 0.f;
  // The same sum as Box2D's own joint angle, so readings do not jump when the joint goes or comes
  // back.
  return _self->_body->GetAngle() - a - _restReference;
}

// Only saves the frame and reports whether there was a joint to save; the joint is not destroyed
// here.
bool HingeJoint::_Rest() {
  if (!_joint) return false;
  _SaveFrame();
  return true;
}

// Builds the joint again from the saved frame and not from the current poses as _Create does;
// otherwise the limits and the spring would count from a new zero angle.
b2Joint* HingeJoint::_Wake(World& w) {
  b2RevoluteJointDef def;
  def.bodyA = _other ? _other->_body : w.Ground();
  def.bodyB = _self->_body;
  def.localAnchorA.Set(_restAnchorA.x, _restAnchorA.y);
  def.localAnchorB.Set(_restAnchorB.x, _restAnchorB.y);
  def.referenceAngle = _restReference;
  def.collideConnected = enableCollision;
  _appliedState = {};
  _appliedState.torque = -1;  // limits, motor and spring are applied again at this step
  _appliedUseSpring = !useSpring;
  return w.Get().CreateJoint(&def);
}

// Overloaded: the rigid pin lets go; from the next step the stretching pull takes over.
void HingeJoint::_Yield(World& w) {
  if (_yielding || !_joint || !_self || !_self->_body) return;
  // The frame is read from the joint, so this comes before it is destroyed.
  _SaveFrame();
  w.Get().DestroyJoint(_joint);
  _joint = nullptr;
  SetYielding(true);
  // Both start afresh, as _PreStepStretching uses them to decide when the pin may return.
  _stretchMost = 0;
  _stretchSteps = 0;
}

float HingeJoint::stretch() const {
  if (!_yielding || !_self || !_self->_body) return 0;
  b2Vec2 a, b;
  _KeptAnchors(a, b);
  return (b - a).Length();
}

void HingeJoint::_PreStep(float dt) {
  _extraTorque = 0;
  if (_yielding) {
    _PreStepStretching(dt);
    return;
  }
  if (!_joint) return;
  auto* j = static_cast<b2RevoluteJoint*>(_joint);
  float s = _Sign();
  Applied st;
  st.useLimits = useLimits;
  // Sorted, so limits entered the wrong way round still give a valid range.
  float lo = std::min(limits.min, limits.max) * Mathf::Deg2Rad;
  float hi = std::max(limits.min, limits.max) * Mathf::Deg2Rad;
  // A negative sign mirrors the range, which also swaps its ends: -10 to 45 degrees becomes -45 to
  // 10.
  st.lower = s > 0 ? lo : -hi;
  st.upper = s > 0 ? hi : -lo;
  st.useMotor = useMotor;
  float target = motor.targetVelocity * Mathf::Deg2Rad;
  st.speed = s * target;
  st.torque = std::max(0.f, motor.force);
  if (useMotor && motor.freeSpin) {
    // Free spin: the motor drives up to its speed but never brakes a faster joint.
    float w = s * j->GetJointSpeed();
    // With a target of 100 and the joint already at 120, the torque is 0 and the joint coasts;
    // below 100 the motor pulls again. A negative target works the same way downwards.
    if ((target >= 0 && w >= target) || (target < 0 && w <= target)) st.torque = 0;
  }
  // With free spin the torque switches between 0 and the motor's force, so passing the target
  // speed is enough to get here.
  if (!(st == _appliedState)) {
    j->EnableLimit(st.useLimits);
    j->SetLimits(st.lower, st.upper);
    j->EnableMotor(st.useMotor);
    j->SetMotorSpeed(st.speed);
    j->SetMaxMotorTorque(st.torque);
    _appliedState = st;
  }
  // The speed before the step, in this joint's sign; _PostStep needs it because the solver has
  // stopped the joint at its limit by then.
  _speedBefore = s * j->GetJointSpeed();
  // The motor has precedence: while it is on, the spring is idle.
  bool springOn = useSpring && !useMotor && (spring.spring > 0 || spring.damper > 0);
  b2Body* a = j->GetBodyA();
  b2Body* b = j->GetBodyB();
  if (springOn != _appliedUseSpring || spring.spring != _appliedSpring.spring ||
      spring.damper != _appliedSpring.damper || spring.targetPosition != _appliedSpring.targetPosition) {
    // New drive settings wake the pair so that sleeping limbs follow a new target.
    _appliedUseSpring = springOn;
    _appliedSpring = spring;
    a->SetAwake(true);
    b->SetAwake(true);
  }
  if (!springOn) return;
  _ApplySpring(a, b, s * j->GetJointAngle(), s * j->GetJointSpeed(), dt);
}

// Implicit spring-damper on the joint angle (theta, w in this joint's sign): stable at any
// stiffness for the fixed step.
void HingeJoint::_ApplySpring(b2Body* a, b2Body* b, float theta, float w, float dt) {
  float ia = InvInertia(a), ib = InvInertia(b);
  // Neither body can be turned, and the division below would be by zero.
  if (ia + ib <= 0) return;
  float s = _Sign();
  float ieff = 1.f / (ia + ib);
  float x = theta - spring.targetPosition * Mathf::Deg2Rad;
  float k = std::max(0.f, spring.spring), c = std::max(0.f, spring.damper);
  // Solves for the speed at the end of the step, with the spring and damper taken at that end.
  // With ieff 1, w 0, x 1, k 100, c 10 and dt 0.02 this is -2 / (1 + 0.2 + 0.04) = -1.61, where an
  // explicit step would give -2; a larger k raises the divisor too, so the result cannot blow up.
  float w2 = (ieff * w - dt * k * x) / (ieff + dt * c + dt * dt * k);
  // The factor s takes the impulse back to Box2D's sign.
  float impulse = s * ieff * (w2 - w);
  if (impulse == 0) return;
  // Without the wake flag Box2D ignores the impulse on a sleeping body, so a limb at rest is not
  // kept awake by its spring; _PreStep wakes the pair when the settings change.
  b->ApplyAngularImpulse(impulse, false);
  a->ApplyAngularImpulse(-impulse, false);
  // The impulse as a mean torque over the step.
  _extraTorque = impulse / dt;
}

// Stretching: once the anchors have met again under a moderate load the rigid pin comes back
// (with the first frame). Until then a pull at the two anchors, as strong as the yield force at
// most, closes their relative speed and a part of the gap each step; the spring still turns the
// limb.
void HingeJoint::_PreStepStretching(float dt) {
  constexpr float kRejoin = 0.03f;  // world units between the anchors
  constexpr float kCorrection = 0.2f;  // part of the gap closed per step
  b2Body* b = _self->_body;
  b2Body* a = _other && _other->_body ? _other->_body : _W().Ground();
  b2Vec2 pa, pb;
  _KeptAnchors(pa, pb);
  b2Vec2 gap = pb - pa;
  float apart = gap.Length();
  _stretchMost = std::max(_stretchMost, apart);
  ++_stretchSteps;
  // Together again: after it really came apart, or after a while of holding under little load.
  bool settled = _stretchMost >= kRejoin || _stretchSteps >= 10;
  // The pin gives way while the anchors still coincide, so the distance alone would bring it back
  // on the next step. It returns once the gap has reached 0.03 and closed again, or after 10
  // steps, and only if the last pull was under half the yield force.
  if (apart < kRejoin && settled && _lastForce < 0.5f * yieldForce) {
    World& w = _W();
    // Must come before _PreStep below, which would otherwise run straight back into this method.
    SetYielding(false);
    _joint = _Wake(w);
    // _Wake does not set the user pointer that leads from the Box2D joint back to this component.
    _joint->GetUserData().pointer = reinterpret_cast<uintptr_t>(this);
    _PreStep(dt);
    return;
  }
  // The point constraint's effective mass at the anchors (as Box2D's revolute joint builds it).
  float mA = a->GetType() == b2_dynamicBody ? 1.f / a->GetMass() : 0.f;
  float mB = b->GetType() == b2_dynamicBody ? 1.f / b->GetMass() : 0.f;
  float iA = InvInertia(a), iB = InvInertia(b);
  b2Vec2 rA = pa - a->GetWorldCenter(), rB = pb - b->GetWorldCenter();
  b2Mat22 K;
  // K maps an impulse at the anchors to the change of their relative velocity, from the masses and
  // from the inertias over the lever arms. Bodies that cannot move add nothing.
  K.ex.x = mA + mB + rA.y * rA.y * iA + rB.y * rB.y * iB;
  K.ey.x = -rA.y * rA.x * iA - rB.y * rB.x * iB;
  K.ex.y = K.ey.x;
  K.ey.y = mA + mB + rA.x * rA.x * iA + rB.x * rB.x * iB;
  float det = K.ex.x * K.ey.y - K.ey.x * K.ex.y;
  _lastForce = 0;
  // Zero when neither body is dynamic; there is nothing to pull then.
  if (det > 1e-12f) {
    b2Vec2 vrel = b->GetLinearVelocityFromWorldPoint(pb) - a->GetLinearVelocityFromWorldPoint(pa);
    // The impulse that cancels the relative speed and adds a closing speed. With dt 0.02 and a gap
    // of 0.1 that speed is 1 unit per second, or 0.02 in this step, a fifth of the gap.
    b2Vec2 impulse = K.Solve(-(vrel + (kCorrection / dt) * gap));
    float most = yieldForce * dt;
    // The pull fades with distance: with yieldDistance 2 and the anchors 0.5 apart, 75 percent is
    // left, and nothing from 2 on. An infinite distance keeps it at full strength.
    if (yieldDistance < std::numeric_limits<float>::infinity())
      most *= std::max(0.f, 1.f - apart / std::max(yieldDistance, 1e-6f));
    float len = impulse.Length();
    // Shortens the impulse to the limit but keeps its direction.
    if (len > most) impulse *= most / len;
    b->ApplyLinearImpulse(impulse, pb, true);
    a->ApplyLinearImpulse(-impulse, pa, true);
    // Read by the rejoin test at the next step.
    _lastForce = impulse.Length() / dt;
  }
  bool springOn = useSpring && !useMotor && (spring.spring > 0 || spring.damper > 0);
  if (!springOn) return;
  float s = _Sign();
  // There is no Box2D joint now, so angle and speed come from the bodies.
  _ApplySpring(a, b, s * _KeptAngle(), s * (b->GetAngularVelocity() - a->GetAngularVelocity()), dt);
}

// A limit with bounciness sends the joint back: when the step ended at a limit that the joint
// was running into faster than bounceMinVelocity, the relative spin becomes -bounciness times
// the speed it came in with.
void HingeJoint::_PostStep(float) {
  auto* j = static_cast<b2RevoluteJoint*>(_joint);
  if (!j || _yielding || !useLimits || !(limits.bounciness > 0)) return;
  float s = _Sign();
  float theta = s * j->GetJointAngle() * Mathf::Rad2Deg;
  float lo = std::min(limits.min, limits.max), hi = std::max(limits.min, limits.max);
  constexpr float kAt = 0.5f;  // degrees
  float in = _speedBefore * Mathf::Rad2Deg;
  // Bounces only if the joint is within half a degree of a limit and was moving towards it. With a
  // maximum of 45, an angle of 44.8 and 90 degrees per second before the step, it does as long as
  // bounceMinVelocity is below 90.
  bool bounce = (theta <= lo + kAt && in < -limits.bounceMinVelocity) || (theta >= hi - kAt && in > limits.bounceMinVelocity);
  if (!bounce) return;
  b2Body* a = j->GetBodyA();
  b2Body* b = j->GetBodyB();
  if (b->GetType() != b2_dynamicBody) return;
  // This body swings back about the pivot, relative to the connected body.
  b2Vec2 pivot = j->GetAnchorB();
  // With bounciness 0.5 a joint that came in at 90 degrees per second leaves at -45. Values above
  // 1 are cut so that a bounce adds no speed.
  float wRel = s * -std::min(limits.bounciness, 1.f) * _speedBefore;
  float wA = a->GetAngularVelocity();
  b2Vec2 r = b->GetWorldCenter() - pivot;
  // The linear velocity has to fit the new spin about the pivot; with the spin alone the anchors
  // would move apart and the pin would have to correct it.
  b->SetLinearVelocity(a->GetLinearVelocityFromWorldPoint(pivot) + b2Cross(wRel, r));
  b->SetAngularVelocity(wA + wRel);
}

float HingeJoint::angle() const {
  _EnsureCreated();
  // At rest or yielding the angle comes from the saved frame; a hinge with neither joint nor frame
  // reads 0.
  if ((_resting || _yielding) && _self && _self->_body) return _Sign() * _KeptAngle() * Mathf::Rad2Deg;
  auto* j = static_cast<b2RevoluteJoint*>(_joint);
  return j ? _Sign() * j->GetJointAngle() * Mathf::Rad2Deg : 0.f;
}

float HingeJoint::velocity() const {
  _EnsureCreated();
  if ((_resting || _yielding) && _self && _self->_body) {
    float a = _other && _other->_body ? _other->_body->GetAngularVelocity() : 0.f;
    return _Sign() * (_self->_body->GetAngularVelocity() - a) * Mathf::Rad2Deg;
  }
  auto* j = static_cast<b2RevoluteJoint*>(_joint);
  return j ? _Sign() * j->GetJointSpeed() * Mathf::Rad2Deg : 0.f;
}

// ---------------------------------------------------------------- FixedJoint

PhysicsBody* FixedJoint::_Connected() const { return connectedBody.get(); }

b2Joint* FixedJoint::_Create(World& w, PhysicsBody* self, PhysicsBody* connected) {
  b2Body* a = connected ? connected->_body : w.Ground();
  b2Body* b = self->_body;
  b2WeldJointDef def;
  // Takes the relative pose of the moment as the one to hold, so the bodies are not pulled
  // together.
  def.Initialize(a, b, b->GetPosition());
  def.collideConnected = enableCollision;
  return w.Get().CreateJoint(&def);
}

// ---------------------------------------------------------------- WheelJoint2D

PhysicsBody* WheelJoint2D::_Connected() const { return connectedBody.get(); }

b2Joint* WheelJoint2D::_Create(World& w, PhysicsBody* self, PhysicsBody* connected) {
  // Box2D's wheel: body A the chassis (this object), body B the wheel (the connected body).
  b2Body* a = self->_body;
  b2Body* b = connected ? connected->_body : w.Ground();
  b2Vec2 wa = WorldPoint(self, Vec3(anchor));
  b2WheelJointDef def;
  def.bodyA = a;
  def.bodyB = b;
  def.localAnchorA = a->GetLocalPoint(wa);
  // Without a connected body the wheel is the ground, and connectedAnchor is neither read nor
  // written.
  if (autoConfigureConnectedAnchor || !connected) {
    def.localAnchorB = b->GetLocalPoint(wa);
    if (connected) connectedAnchor = connected->transform().InverseTransformPoint(Vec3(wa.x, wa.y, 0)).xy();
  } else {
    def.localAnchorB = b->GetLocalPoint(WorldPoint(connected, Vec3(connectedAnchor)));
  }
  float ang = suspension.angle * Mathf::Deg2Rad;
  // The suspension angle is a world direction at creation, 90 degrees being straight up; stored in
  // the chassis's space, it turns with the chassis from then on.
  def.localAxisA = a->GetLocalVector(b2Vec2(Mathf::Cos(ang), Mathf::Sin(ang)));
  def.localAxisA.Normalize();
  if (suspension.frequency > 0) {
    // Turns the frequency in hertz and the damping ratio into stiffness and damping, using the
    // masses of both bodies as they are now.
    b2LinearStiffness(def.stiffness, def.damping, suspension.frequency, std::max(0.f, suspension.dampingRatio), a, b);
  } else {
    def.enableLimit = true;  // no spring: the wheel sits fixed on its axle
    def.lowerTranslation = def.upperTranslation = 0;
  }
  def.collideConnected = enableCollision;
  // The opposite of the setting makes the first _PreStep hand the motor to Box2D.
  _appliedMotor = !useMotor;
  return w.Get().CreateJoint(&def);
}

void WheelJoint2D::_PreStep(float) {
  auto* j = static_cast<b2WheelJoint*>(_joint);
  if (!j) return;
  float speed = motor.motorSpeed * Mathf::Deg2Rad;
  float torque = std::max(0.f, motor.maxMotorTorque);
  if (useMotor != _appliedMotor || speed != _appliedSpeed || torque != _appliedTorque) {
    j->EnableMotor(useMotor);
    j->SetMotorSpeed(speed);
    j->SetMaxMotorTorque(torque);
    _appliedMotor = useMotor;
    _appliedSpeed = speed;
    _appliedTorque = torque;
  }
}

float WheelJoint2D::jointSpeed() const {
  _EnsureCreated();
  auto* j = static_cast<b2WheelJoint*>(_joint);
  return j ? j->GetJointAngularSpeed() * Mathf::Rad2Deg : 0.f;
}

float WheelJoint2D::jointTranslation() const {
  _EnsureCreated();
  auto* j = static_cast<b2WheelJoint*>(_joint);
  return j ? j->GetJointTranslation() : 0.f;
}

// ---------------------------------------------------------------- FixedJoint2D

PhysicsBody* FixedJoint2D::_Connected() const { return connectedBody.get(); }

b2Joint* FixedJoint2D::_Create(World& w, PhysicsBody* self, PhysicsBody* connected) {
  b2Body* a = connected ? connected->_body : w.Ground();
  b2Body* b = self->_body;
  b2WeldJointDef def;
  def.Initialize(a, b, b->GetPosition());
  // A stiffness left at 0 makes Box2D's weld rigid in rotation; a frequency makes it a spring.
  if (frequency > 0) b2AngularStiffness(def.stiffness, def.damping, frequency, std::max(0.f, dampingRatio), a, b);
  def.collideConnected = enableCollision;
  return w.Get().CreateJoint(&def);
}

}  // namespace engine
