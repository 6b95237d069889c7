// Content names and fields of the physics components.
#include <cstring>

#include "engine/core/Registry.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Physics2D.h"

namespace engine {

namespace {
// Reads a JSON object into a plain struct member by member; unknown keys are errors.
struct MemberReader {
  const Json& j;
  LoadContext& ctx;
  std::string& err;
  // Counts the requested keys found in j. Finish relies on each key being requested exactly once:
  // a duplicate request would count twice and throw off its comparison with j.size().
  size_t known = 0;
  bool ok = true;
  template <class T>
  void operator()(const char* key, T& out) {
    // After the first failure the remaining calls do nothing, so err keeps the first error.
    if (!ok) return;
    auto it = j.find(key);
    // An absent key is not an error: out keeps the value it came in with, and known does not grow.
    if (it == j.end()) return;
    ++known;
    std::string e;
    if (!FieldCodec<T>::Read(*it, out, ctx, e)) {
      // The key goes in front of the codec's message, so the error tells which member was bad.
      err = std::string(key) + ": " + e;
      ok = false;
    }
  }
  bool Finish() {
    // Any key nobody requested makes j larger than known. With {"min": -30, "mx": 45} read as
    // JointLimits, only min is found, so known is 1 against a size of 2 and the read fails.
    if (ok && known != j.size()) {
      // Deliberately unfinished text: ReadStruct recognises this beginning and puts the full
      // member list in its place, so the two strings must change together.
      err = "unknown member (known:";
      ok = false;
    }
    return ok;
  }
};

// Reads j into out through each, which calls the reader once per member. The members string serves
// only the error message and is not checked against those calls, so a new member has to be added
// in both places.
template <class S, class Fn>
bool ReadStruct(const Json& j, S& out, LoadContext& ctx, std::string& err, const char* members, Fn&& each) {
  if (!j.is_object()) {
    err = "expected an object, got " + JsonTypeName(j);
    return false;
  }
  // Work on a copy of out: members missing from j keep their present values, and a failure halfway
  // leaves out untouched.
  S tmp = out;
  MemberReader r{j, ctx, err};
  each(r, tmp);
  if (!r.Finish()) {
    // rfind with position 0 tests only for a prefix. A member's own error starts with its key, as
    // in "min: ...", and so passes through unchanged.
    if (err.rfind("unknown member", 0) == 0) err = std::string("unknown member (known: ") + members + ")";
    return false;
  }
  out = tmp;
  return true;
}
}  // namespace

// These specialisations must stand before the registrations below, where Field first needs a codec
// for each struct type.
template <>
struct FieldCodec<JointLimits> {
  static const char* Name() { return "joint limits"; }
  static bool Read(const Json& j, JointLimits& out, LoadContext& ctx, std::string& err) {
    return ReadStruct(j, out, ctx, err, "min max bounciness bounceMinVelocity contactDistance",
                      [](MemberReader& r, JointLimits& v) {
                        r("min", v.min);
                        r("max", v.max);
                        r("bounciness", v.bounciness);
                        r("bounceMinVelocity", v.bounceMinVelocity);
                        r("contactDistance", v.contactDistance);
                      });
  }
};
template <>
struct FieldCodec<JointSpring> {
  static const char* Name() { return "joint spring"; }
  static bool Read(const Json& j, JointSpring& out, LoadContext& ctx, std::string& err) {
    return ReadStruct(j, out, ctx, err, "spring damper targetPosition", [](MemberReader& r, JointSpring& v) {
      r("spring", v.spring);
      r("damper", v.damper);
      r("targetPosition", v.targetPosition);
    });
  }
};
template <>
struct FieldCodec<JointMotor> {
  static const char* Name() { return "joint motor"; }
  static bool Read(const Json& j, JointMotor& out, LoadContext& ctx, std::string& err) {
    return ReadStruct(j, out, ctx, err, "targetVelocity force freeSpin", [](MemberReader& r, JointMotor& v) {
      r("targetVelocity", v.targetVelocity);
      r("force", v.force);
      r("freeSpin", v.freeSpin);
    });
  }
};
template <>
struct FieldCodec<JointMotor2D> {
  static const char* Name() { return "joint motor 2D"; }
  static bool Read(const Json& j, JointMotor2D& out, LoadContext& ctx, std::string& err) {
    return ReadStruct(j, out, ctx, err, "motorSpeed maxMotorTorque", [](MemberReader& r, JointMotor2D& v) {
      r("motorSpeed", v.motorSpeed);
      r("maxMotorTorque", v.maxMotorTorque);
    });
  }
};
// A partial object is enough: {"frequency": 4} read into a default suspension gives frequency 4
// and leaves dampingRatio at 0.7 and angle at 90.
template <>
struct FieldCodec<JointSuspension2D> {
  static const char* Name() { return "joint suspension 2D"; }
  static bool Read(const Json& j, JointSuspension2D& out, LoadContext& ctx, std::string& err) {
    return ReadStruct(j, out, ctx, err, "dampingRatio frequency angle", [](MemberReader& r, JointSuspension2D& v) {
      r("dampingRatio", v.dampingRatio);
      r("frequency", v.frequency);
      r("angle", v.angle);
    });
  }
};

namespace {
// A template because each component has its own TypeBuilder type; the members themselves come from
// PhysicsShape.
template <class C>
void ShapeFields(TypeBuilder<C>& t) {
  t.Field("isTrigger", &C::isTrigger);
  t.Field("friction", &C::friction);
  t.Field("bounciness", &C::bounciness);
}
// Content that leaves out breakForce and breakTorque keeps their infinite defaults, so such a
// joint has no breaking load.
template <class C>
void JointFields(TypeBuilder<C>& t) {
  t.Field("breakForce", &C::breakForce);
  t.Field("breakTorque", &C::breakTorque);
  t.Field("enableCollision", &C::enableCollision);
}
// A centre of mass given in content replaces the automatic one.
template <class C, class V>
void CenterOfMassField(TypeBuilder<C>& t) {
  // The field is put together by hand because reading it must also change a second member,
  // automaticCenterOfMass.
  FieldInfo f;
  f.name = "centerOfMass";
  f.typeName = FieldCodec<V>::Name();
  f.apply = [](Component* c, const Json& j, LoadContext& ctx, std::string& err) {
    // The cast holds because this function is stored only in the field list of C's own type.
    auto* b = static_cast<C*>(c);
    // On a read error the flag stays as it was.
    if (!FieldCodec<V>::Read(j, b->centerOfMass, ctx, err)) return false;
    // If content also gives automaticCenterOfMass, whichever of the two fields is applied last
    // decides the flag.
    b->automaticCenterOfMass = false;
    return true;
  };
  t.type().fields.push_back(std::move(f));
}
}  // namespace

}  // namespace engine

using namespace engine;

FB_REGISTER_COMPONENT(Rigidbody) {
  t.Field("mass", &Rigidbody::mass);
  t.Field("drag", &Rigidbody::drag);
  t.Field("angularDrag", &Rigidbody::angularDrag);
  t.Field("useGravity", &Rigidbody::useGravity);
  t.Field("isKinematic", &Rigidbody::isKinematic);
  t.Field("detectCollisions", &Rigidbody::detectCollisions);
  // A plain integer, so content gives the sum of the flags: 2 + 64 = 66 freezes x and the rotation
  // in the plane.
  t.Field("constraints", &Rigidbody::constraints);
  t.Field("automaticCenterOfMass", &Rigidbody::automaticCenterOfMass);
  CenterOfMassField<Rigidbody, Vec3>(t);
  t.Operation("WakeUp", &PhysicsBody::WakeUp);
  t.Operation("Sleep", &PhysicsBody::Sleep);
}

FB_REGISTER_COMPONENT(BoxCollider) {
  ShapeFields(t);
  t.Field("size", &BoxCollider::size);
  t.Field("center", &BoxCollider::center);
}
FB_REGISTER_COMPONENT(SphereCollider) {
  ShapeFields(t);
  t.Field("radius", &SphereCollider::radius);
  t.Field("center", &SphereCollider::center);
}
// CircleCollider adds no members to SphereCollider but is registered with its own field list under
// its own name.
FB_REGISTER_COMPONENT(CircleCollider) {
  ShapeFields(t);
  t.Field("radius", &CircleCollider::radius);
  t.Field("center", &CircleCollider::center);
}
FB_REGISTER_COMPONENT(CapsuleCollider) {
  ShapeFields(t);
  t.Field("radius", &CapsuleCollider::radius);
  t.Field("height", &CapsuleCollider::height);
  t.Field("direction", &CapsuleCollider::direction);
  t.Field("center", &CapsuleCollider::center);
}
FB_REGISTER_COMPONENT(PolygonCollider) {
  ShapeFields(t);
  t.Field("points", &PolygonCollider::points);
  t.Field("offset", &PolygonCollider::offset);
}

FB_REGISTER_COMPONENT(HingeJoint) {
  JointFields(t);
  t.Field("connectedBody", &HingeJoint::connectedBody);
  t.Field("anchor", &HingeJoint::anchor);
  // Unlike centerOfMass, giving this field does not clear its automatic flag;
  // autoConfigureConnectedAnchor changes only when content names it.
  t.Field("connectedAnchor", &HingeJoint::connectedAnchor);
  t.Field("autoConfigureConnectedAnchor", &HingeJoint::autoConfigureConnectedAnchor);
  t.Field("axis", &HingeJoint::axis);
  t.Field("useLimits", &HingeJoint::useLimits);
  // Giving limits, spring or motor does not switch them on: useLimits, useSpring and useMotor are
  // separate fields, false by default.
  t.Field("limits", &HingeJoint::limits);
  t.Field("useSpring", &HingeJoint::useSpring);
  t.Field("spring", &HingeJoint::spring);
  t.Field("useMotor", &HingeJoint::useMotor);
  t.Field("motor", &HingeJoint::motor);
  t.Field("enablePreprocessing", &HingeJoint::enablePreprocessing);
  t.Field("yieldForce", &HingeJoint::yieldForce);
  t.Field("yieldDistance", &HingeJoint::yieldDistance);
}
FB_REGISTER_COMPONENT(FixedJoint) {
  JointFields(t);
  t.Field("connectedBody", &FixedJoint::connectedBody);
}
// Offers just the fields of FixedJoint, as the class adds none of its own.
FB_REGISTER_COMPONENT(ConfigurableJoint) {
  JointFields(t);
  t.Field("connectedBody", &ConfigurableJoint::connectedBody);
}

FB_REGISTER_COMPONENT(Rigidbody2D) {
  t.Field("mass", &Rigidbody2D::mass);
  t.Field("drag", &Rigidbody2D::drag);
  t.Field("angularDrag", &Rigidbody2D::angularDrag);
  t.Field("gravityScale", &Rigidbody2D::gravityScale);
  t.Field("isKinematic", &Rigidbody2D::isKinematic);
  t.Field("simulated", &Rigidbody2D::simulated);
  // The bits differ from Rigidbody's: 4 freezes rotation here but position y there. Freezing x and
  // rotation is 1 + 4 = 5.
  t.Field("constraints", &Rigidbody2D::constraints);
  t.Field("automaticCenterOfMass", &Rigidbody2D::automaticCenterOfMass);
  CenterOfMassField<Rigidbody2D, Vec2>(t);
}
FB_REGISTER_COMPONENT(BoxCollider2D) {
  ShapeFields(t);
  t.Field("offset", &BoxCollider2D::offset);
  t.Field("size", &BoxCollider2D::size);
}
FB_REGISTER_COMPONENT(CircleCollider2D) {
  ShapeFields(t);
  t.Field("offset", &CircleCollider2D::offset);
  t.Field("radius", &CircleCollider2D::radius);
}
FB_REGISTER_COMPONENT(WheelJoint2D) {
  JointFields(t);
  t.Field("connectedBody", &WheelJoint2D::connectedBody);
  t.Field("anchor", &WheelJoint2D::anchor);
  t.Field("connectedAnchor", &WheelJoint2D::connectedAnchor);
  t.Field("autoConfigureConnectedAnchor", &WheelJoint2D::autoConfigureConnectedAnchor);
  t.Field("useMotor", &WheelJoint2D::useMotor);
  // {"motorSpeed": 360} alone keeps maxMotorTorque at 10000, and useMotor must still be set to
  // true.
  t.Field("motor", &WheelJoint2D::motor);
  t.Field("suspension", &WheelJoint2D::suspension);
}
FB_REGISTER_COMPONENT(FixedJoint2D) {
  JointFields(t);
  t.Field("connectedBody", &FixedJoint2D::connectedBody);
  t.Field("dampingRatio", &FixedJoint2D::dampingRatio);
  t.Field("frequency", &FixedJoint2D::frequency);
}
