/*
 * Takes a vehicle's pieces off it and puts them back. BreakNomral and Break both loosen a piece
 * and flatten its motion; Break also sends it after a target through SimulateProjectile, until a
 * collision or passing the target sets _bColl. InitVehilce has to record the rest pose before
 * ResetPart can return a piece to it. Layer changes go through the collider list that
 * Collider2DManager gathers.
 */
#include "game/vehicles/CarPart.h"

#include <algorithm>

#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "game/flow/BadLogic.h"
#include "game/flow/PhysicsNames.h"
#include "game/flow/PlayerControlManager.h"
#include "game/presentation/CameraControl.h"
#include "game/presentation/EffectManager.h"
#include "game/presentation/SoundScript.h"
#include "game/ragdoll/CollisionControl.h"
#include "game/ragdoll/PlayerMovement.h"
#include "game/vehicles/Joints.h"

using namespace engine;

namespace {
// False without a camera control, so the effects that ask here are skipped then.
bool OnScreen(Vec3 p) { return CameraControl::Instance && CameraControl::Instance->BCheckTarget(p); }
}  // namespace

// ------------------------------------------------------------------------------------- colliders

void Collider2DManager::Awake() { InitCollider2D(); }

void Collider2DManager::InitCollider2D() {
  colls.clear();
  gameObject()->GetComponentsInChildren<Collider>(colls, true);
}

void Collider2DManager::ChangeLayer(int l) {
  for (Collider* c : colls)
    if (c) c->gameObject()->layer = l;
}

// ------------------------------------------------------------------------------------- piece

void CarPart::Awake() {
  // A body part that strikes a vehicle piece (the collider it touched, or that collider's piece
  // above it) stops the piece's vehicle.
  CollisionControl::onVehiclePartHit = [](GameObject* other, GameObject*& piece) {
    // This hook is shared by the pieces and captures nothing, so it does not matter whose Awake
    // set it last.
    CarPart* p = other ? other->GetComponentInParent<CarPart>() : nullptr;
    if (!p) return false;
    piece = p->gameObject();
    p->Stop();
    return true;
  };
  jointBreak = GetComponent<_Joint>();
  rg2d = GetComponent<Rigidbody>();
  collMan = GetComponent<Collider2DManager>();
  if (!collMan) collMan = gameObject()->AddComponent<Collider2DManager>();
}

void CarPart::FreezePart(bool b) {
  if (!rg2d) return;
  rg2d->isKinematic = b;
  rg2d->SetVelocity(Vec3::zero());
  rg2d->SetAngularVelocity(Vec3::zero());
}

void CarPart::InitVehilce() {
  FreezePart(true);
  _localRo = transform().localRotation();
  _localPos = transform().localPosition();
}

void CarPart::Go() {
  // Until this is set OnCollisionEnter ignores contacts, so a parked vehicle's pieces make no dust
  // or sound.
  _bCarMove = true;
  if (rg2d) rg2d->isKinematic = false;
}

void CarPart::Stop() {
  if (CarStop) CarStop();
}

void CarPart::ChangeLayer(int newLayer) {
  if (collMan) collMan->ChangeLayer(newLayer);
}

void CarPart::LooseFromVehicle() {
  Transform* top = &transform();
  while (top->parent()) top = top->parent();
  // Under the topmost object the piece stays active when the vehicle's own object is switched off.
  if (top != &transform()) transform().SetParent(top, true);
  if (jointBreak) jointBreak->Active(false);
}

void CarPart::_Break() {
  if (!rg2d) return;
  Vec3 v = rg2d->velocity();
  rg2d->SetVelocity({v.x, v.y, 0});
  Vec3 w = rg2d->angularVelocity();
  rg2d->SetAngularVelocity({0, 0, w.z});
  rg2d->constraints = BadLogic::RigidbodyConstraint;
}

void CarPart::BreakNomral() {
  LooseFromVehicle();
  _Break();
}

void CarPart::Break() {
  auto* pcm = PlayerControlManager::Instance;
  PlayerMovement* pm = pcm ? pcm->playerMovement : nullptr;
  CollisionControl* root = pm ? pm->collisionControls[1] : nullptr;
  Break(root ? &root->transform() : nullptr);
}

void CarPart::Break(Transform* target) {
  LooseFromVehicle();
  if (auto* e = EffectManager::Instance) e->PlayGear(transform().position());
  _Break();
  // A set _bColl would end the homing before it began; clearing _bChanged lets the next ragdoll
  // hit play its sound.
  _bColl = false;
  _bChanged = false;
  if (!target) return;
  // The side on which the target lies, -1 for left; SimulateProjectile compares against it to
  // notice that the piece has passed.
  dir = target->position().x < transform().position().x ? -1 : 1;
  StartTask(SimulateProjectile(Ref<Transform>(target, target->gameObject()->aliveToken()), 10));
}

Task CarPart::SimulateProjectile(Ref<Transform> target, float amount) {
  _bHoming = true;
  while (!_bColl) {
    Transform* tt = target.get();
    if (!tt || !rg2d) break;
    Vec3 t = tt->position();
    // The aim point starts 9.75 above the target and sinks by 0.25 a frame, reaching the target
    // itself on the 40th pass.
    amount -= 0.25f;
    Vec3 p = transform().position();
    // Past the target the homing ends, after one last push below.
    if ((dir < 0 && p.x < t.x) || (dir > 0 && t.x < p.x)) _bColl = true;
    amount = std::max(amount, 0.f);
    rg2d->AddForce({(t.x - p.x) * power, (t.y + amount - p.y) * power, 0});
    rg2d->AddTorque({0, 0, power * static_cast<float>(dir) * 10.f * rg2d->mass});
    co_await NextFrame();
  }
  _bHoming = false;
}

void CarPart::OnCollisionEnter(const Collision& c) {
  if (!_bCarMove) return;
  // Any contact ends the homing, whatever was struck.
  _bColl = true;
  GameObject* other = c.collider ? c.collider->gameObject() : c.gameObject;
  if (!other) return;
  if (other->layer == Layers::Ground) {
    if (c.contactCount() > 0) {
      Vec3 p = c.GetContact(0).point;
      if (OnScreen(p))
        if (auto* e = EffectManager::Instance) e->PlayDust(p);
    }
  } else if (other->layer == Layers::RagdollPart) {
    if (rg2d) rg2d->SetVelocity(Vec3::zero());
    // Sound and layer change come once per break.
    if (!_bChanged) {
      if (OnScreen(transform().position()))
        if (auto* s = SoundScript::Instance) s->_playClipBreakPartVehicle();
      ChangeLayer(Layers::VehicleSpent);
      _bChanged = true;
    }
  }
}

void CarPart::ResetPart(Rigidbody* rg, Transform* tParent) {
  // A homing task left running would push the piece away again; being stopped, it cannot clear
  // _bHoming itself.
  StopAllTasks();
  _bHoming = false;
  if (rg2d) rg2d->constraints = RigidbodyConstraints::None;
  if (tParent) transform().SetParent(tParent, true);
  FreezePart(true);
  // Keeps ragdoll hits silent until the next Break.
  _bChanged = true;
  _bCarMove = false;
  ChangeLayer(Layers::VehicleHurt);
  StartTask(IeResetPart(rg));
}

Task CarPart::IeResetPart(Rigidbody* rg) {
  // Held by Ref, since the vehicle may go away during the wait.
  Ref<Rigidbody> body = rg ? rg->ref<Rigidbody>() : Ref<Rigidbody>();
  _bResetting = true;
  float timer = 0;
  while (true) {
    _localPos.z = 0;
    transform().SetLocalPosition(_localPos);
    transform().SetLocalRotation(_localRo);
    timer += Time::deltaTime;
    // The joint is restored only after more than a second at the rest pose, so that it connects
    // with the piece in place.
    if (timer > 1) {
      if (jointBreak) jointBreak->ResetPart(body.get());
      break;
    }
    co_await NextFrame();
  }
  _bResetting = false;
}

FB_REGISTER_COMPONENT(Collider2DManager) {}
FB_REGISTER_COMPONENT(CarPart) {
  t.Field("bBreak", &CarPart::bBreak);
  t.Field("power", &CarPart::power);
}
