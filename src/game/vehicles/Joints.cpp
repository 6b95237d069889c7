/*
 * Wraps four joint kinds behind one interface, each caching its joint in Awake. The hinge and
 * fixed wrappers destroy the joint when switched off and add a new one in ResetPart, checking
 * through Live that the cached pointer still counts. The planar wheel wrapper only toggles its
 * joint, and the configurable one can only remove it.
 */
#include "game/vehicles/Joints.h"

#include <stdexcept>
#include <string>

#include "engine/core/Registry.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Physics2D.h"

using namespace engine;

namespace {
// The joint component if it is still the object's joint of its kind: not destroyed, not about to be, and not torn
// (the physics destroys a joint that broke right after the step).
template <class J>
J* Live(J* j, GameObject* go) {
  // The pointer is compared but not dereferenced, so one left over from a destroyed joint simply
  // yields null.
  return j && go->GetComponent<J>() == j ? j : nullptr;
}
}  // namespace

void _Joint::NotImplemented(const char* type, const char* op) {
  throw std::logic_error(std::string(type) + "." + op + " is not implemented");
}

// ------------------------------------------------------------------------------------- hinge

void _HingeJoint3D::Awake() { _hingeJoint = GetComponent<HingeJoint>(); }

HingeJoint* _HingeJoint3D::joint() const { return Live(_hingeJoint, gameObject()); }

void _HingeJoint3D::Active(bool b) {
  // Switching on does nothing here: a destroyed hinge comes back only through ResetPart.
  if (b) return;
  if (HingeJoint* j = joint()) Object::Destroy(j);
  _hingeJoint = nullptr;
}

void _HingeJoint3D::SetForce(float forceBreak, float tor) {
  if (HingeJoint* j = joint()) {
    j->breakForce = forceBreak;
    j->breakTorque = tor;
  }
}

void _HingeJoint3D::ResetPart(Rigidbody* rgConnect) {
  // A live hinge is kept as it is, even if rgConnect names another body.
  if (joint()) return;
  auto* j = gameObject()->AddComponent<HingeJoint>();
  j->axis = {0, 0, 1};
  if (rgConnect) j->connectedBody = rgConnect->ref<Rigidbody>();
  // Limits are copied, edited and written back whole, so only min and max change. Break limits are
  // not set here; SetForce has to follow if the new hinge needs them.
  JointLimits l = j->limits;
  l.min = -3;
  l.max = 3;
  j->limits = l;
  j->enablePreprocessing = true;
  _hingeJoint = j;
}

// ------------------------------------------------------------------------------------- fixed

void _FixedJoint::Awake() { _joint = GetComponent<FixedJoint>(); }

FixedJoint* _FixedJoint::joint() const { return Live(_joint, gameObject()); }

void _FixedJoint::Active(bool b) {
  if (b) return;
  if (FixedJoint* j = joint()) Object::Destroy(j);
  _joint = nullptr;
}

// PartVehicle::Start and PartWheel::Start call SetForce on whichever wrapper they find, so of the
// kinds here only the hinge suits those pieces.
void _FixedJoint::SetForce(float, float) { NotImplemented("_FixedJoint", "SetForce"); }

void _FixedJoint::ResetPart(Rigidbody* rgConnect) {
  if (joint()) return;
  auto* j = gameObject()->AddComponent<FixedJoint>();
  if (rgConnect) j->connectedBody = rgConnect->ref<Rigidbody>();
  _joint = j;
}

// ------------------------------------------------------------------------------------- wheel (planar)

void _WheelJoint::Awake() { _wheelJoint2D = GetComponent<WheelJoint2D>(); }

void _WheelJoint::Active(bool b) {
  // The joint is disabled rather than destroyed, so Active(true) can bring it back.
  if (_wheelJoint2D) _wheelJoint2D->SetEnabled(b);
}

void _WheelJoint::SetForce(float, float) { NotImplemented("_WheelJoint", "SetForce"); }
void _WheelJoint::ResetPart(Rigidbody*) { NotImplemented("_WheelJoint", "ResetPart"); }

// ------------------------------------------------------------------------------------- configurable

void CfJoint3D::Awake() { configurableJoint = GetComponent<ConfigurableJoint>(); }

void CfJoint3D::Active(bool b) {
  if (b) return;
  if (ConfigurableJoint* j = Live(configurableJoint, gameObject())) Object::Destroy(j);
  // Final for this wrapper, since its ResetPart throws.
  configurableJoint = nullptr;
}

void CfJoint3D::SetForce(float, float) { NotImplemented("CfJoint3D", "SetForce"); }
void CfJoint3D::ResetPart(Rigidbody*) { NotImplemented("CfJoint3D", "ResetPart"); }

FB_REGISTER_COMPONENT(_HingeJoint3D) {}
FB_REGISTER_COMPONENT(_FixedJoint) {}
FB_REGISTER_COMPONENT(_WheelJoint) {}
FB_REGISTER_COMPONENT(CfJoint3D) {}
