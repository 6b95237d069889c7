/*
 * Turns physics contacts into callbacks and flags for a vehicle. The body and break-zone sensors
 * keep no state and call back on each matching contact, while the wheel sensor keeps a grounded
 * flag. The parked zone is armed by Init, disarms itself when it fires and is armed again through
 * ResetTrigger. The planar wheel watcher polls its joint instead and reacts once when it is gone.
 */
#include "game/vehicles/CarSensors.h"

#include "engine/core/Registry.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Renderable.h"
#include "engine/render/SpriteRenderer.h"
#include "game/flow/PhysicsNames.h"
#include "game/flow/TaskUtil.h"
#include "game/presentation/CameraControl.h"
#include "game/presentation/EffectManager.h"
#include "game/presentation/SoundScript.h"
#include "game/ragdoll/JointBreak.h"

using namespace engine;

namespace {
int LayerOf(const Collision& c) {
  GameObject* go = c.collider ? c.collider->gameObject() : c.gameObject;
  return go ? go->layer : -1;
}
// With no camera control nothing counts as on screen: wheels raise no dust and a parked zone
// cannot fire.
bool OnScreen(Vec3 p) { return CameraControl::Instance && CameraControl::Instance->BCheckTarget(p); }
}  // namespace

// ------------------------------------------------------------------------------------- body ground

void CarGround::OnCollisionEnter(const Collision& c) { Touch(c); }
void CarGround::OnCollisionStay(const Collision& c) { Touch(c); }

void CarGround::Touch(const Collision& c) {
  int l = LayerOf(c);
  // Both enter and stay lead here, so CarBreak is called repeatedly while contact lasts and has to
  // tolerate that.
  if ((l == Layers::Ground || l == Layers::Default) && CarBreak) CarBreak();
}

// ------------------------------------------------------------------------------------- wheel ground

void WheelGround::OnCollisionEnter(const Collision& c) {
  if (LayerOf(c) != Layers::Ground) return;
  // Tested before the flag is set below, so the first touch after being airborne raises no dust.
  if (bGround && c.contactCount() > 0) {
    Vec3 p = c.GetContact(0).point;
    if (OnScreen(p))
      if (auto* e = EffectManager::Instance) e->PlayDust(p);
  }
  bGround = true;
}

void WheelGround::OnCollisionStay(const Collision& c) {
  if (LayerOf(c) == Layers::Ground) bGround = true;
}

void WheelGround::OnCollisionExit(const Collision& c) {
  // Leaving one ground collider clears the flag even if the wheel still rests on another; the next
  // stay report sets it again.
  if (LayerOf(c) == Layers::Ground) bGround = false;
}

// ------------------------------------------------------------------------------------- parked zone

void TriggerCheckPlayer::Init(std::function<void()> a) {
  if (auto* r = GetComponent<SpriteRenderer>()) r->SetEnabled(false);
  _cb = std::move(a);
  _bChecked = true;
}

void TriggerCheckPlayer::OnTriggerStay(Collider& other) {
  if (!_bChecked) return;
  GameObject* go = other.gameObject();
  if (go->layer != Layers::RagdollPart) return;
  if (!OnScreen(go->transform.position())) return;
  Rigidbody* body = other.attachedRigidbody();
  JointBreak* jb = body ? body->GetComponent<JointBreak>() : nullptr;
  if (!jb || jb->bBreak) return;
  // Disarmed before the callback runs, so another body part reported in the meantime cannot start
  // the vehicle twice.
  _bChecked = false;
  if (_cb) _cb();
  gameObject()->SetActive(false);
}

void TriggerCheckPlayer::ResetTrigger() {
  gameObject()->SetActive(true);
  // Drops a pending re-arm from an earlier reset, so the latest reset's full 0.5 delay counts.
  StopAllTasks();
  TaskUtil::Schedule(this, [this] { _bChecked = true; }, 0.5f);
}

// ------------------------------------------------------------------------------------- break zone

void CarTriggerVehicle::OnTriggerEnter(Collider& other) {
  if (other.gameObject()->CompareTag(Tags::TriggerVehicle) && onTriggerVehicle) onTriggerVehicle();
}

// ------------------------------------------------------------------------------------- planar wheels

void WheelScript::Awake() { breaked = false; }

void WheelScript::Update() {
  if (breaked) return;
  bool gone = isWheel ? !wheelJoint2D.get() : !fixedJoint2D.get();
  if (!gone) return;
  breaked = true;
  if (auto* s = SoundScript::Instance) s->_playClipBreakVehicle();
  transform().SetParent(nullptr, true);
}

FB_REGISTER_COMPONENT(CarGround) {}
FB_REGISTER_COMPONENT(WheelGround) {}
FB_REGISTER_COMPONENT(TriggerCheckPlayer) {}
FB_REGISTER_COMPONENT(CarTriggerVehicle) {}
FB_REGISTER_COMPONENT(WheelScript) {
  t.Field("isWheel", &WheelScript::isWheel);
  t.Field("wheelJoint2D", &WheelScript::wheelJoint2D);
  t.Field("fixedJoint2D", &WheelScript::fixedJoint2D);
}
