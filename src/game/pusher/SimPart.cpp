#include "game/pusher/SimPart.h"

#include "engine/physics/Physics.h"
#include "engine/render/SpriteRenderer.h"
#include "game/flow/BadLogic.h"
#include "game/flow/PhysicsNames.h"
#include "game/flow/PlayerControlManager.h"
#include "game/pusher/PlayerSimulator.h"
#include "game/ragdoll/PlayerAngle.h"

using namespace engine;

namespace {
SpriteRenderer* SpriteOf(Transform* t) { return t ? t->gameObject()->GetComponent<SpriteRenderer>() : nullptr; }
}  // namespace

void SimPart::Awake() { Bind(); }

// The pusher sets its parts up in its own set-up, which runs before theirs: whichever asks first
// looks the body, joint, colliders and sprites up.
void SimPart::Bind() {
  if (_bound) return;
  _bound = true;
  rg = GetComponent<Rigidbody>();
  hingeJoints = GetComponent<HingeJoint>();
  if (colls.empty()) colls = gameObject()->GetComponentsInChildren<Collider>(true);
  Transform* first = transform().childCount() > 0 ? transform().GetChild(0) : nullptr;
  Transform* second = transform().childCount() > 1 ? transform().GetChild(1) : nullptr;
  if (first) {
    sprsMain = first->gameObject()->GetComponents<SpriteRenderer>();
    if (first->childCount() > 0) sprStatus = SpriteOf(first->GetChild(0));
  }
  sprHit = SpriteOf(second);
}

void SimPart::Init(PlayerSimulator* pusher, bool create) {
  _playerSimulator = pusher;
  _localPos = transform().localPosition();
  _localQua = transform().localRotation();
  auto* pcm = PlayerControlManager::Instance;
  _modePlay = pcm ? pcm->modePlay : ModePlay::Normal;
  PlayerAngle* angles = pcm ? pcm->playerAngle.get() : nullptr;
  if (create && hingeJoints && angles && pusher) {
    if (id < static_cast<int>(angles->idPartsConnect.size())) {
      int parent = angles->idPartsConnect[id];
      if (parent >= 0 && parent < static_cast<int>(pusher->simParts.size()) && pusher->simParts[parent])
        hingeJoints->connectedBody = pusher->simParts[parent]->rg ? pusher->simParts[parent]->rg->ref<Rigidbody>() : Ref<Rigidbody>();
    }
    if (id < static_cast<int>(angles->jAnglesCollison.size())) {
      JointLimits l = hingeJoints->limits;
      l.min = angles->jAnglesCollison[id].min;
      l.max = angles->jAnglesCollison[id].max;
      hingeJoints->limits = l;
      hingeJoints->useLimits = true;
    }
    hingeJoints->axis = {0, 0, 1};
    if (id < static_cast<int>(angles->rartSprings.size())) {
      JointSpring s = hingeJoints->spring;
      s.spring = angles->rartSprings[id].spring;
      s.damper = angles->rartSprings[id].force;
      s.targetPosition = angles->rartSprings[id].angle;
      hingeJoints->spring = s;
      hingeJoints->useSpring = true;
    }
  } else if (!create && rg) {
    rg->constraints = BadLogic::RigidbodyConstraint;
  }
  ApplySorting();
}

void SimPart::ApplySorting() {
  auto* pcm = PlayerControlManager::Instance;
  PlayerAngle* angles = pcm ? pcm->playerAngle.get() : nullptr;
  int order = angles && id < static_cast<int>(angles->partSettings.size()) ? angles->partSettings[id].oderID : id;
  for (auto* s : sprsMain) {
    s->sortingLayerName = SortingLayers::Enemy;
    s->sortingOrder = order;
  }
  if (sprStatus) {
    sprStatus->sortingLayerName = SortingLayers::Enemy;
    sprStatus->sortingOrder = order + 1;
  }
  if (sprHit) {
    sprHit->sortingLayerName = SortingLayers::Enemy;
    sprHit->sortingOrder = order + 2;
  }
}

void SimPart::Freeze(bool b) {
  if (rg) rg->isKinematic = b;
  if (hingeJoints) hingeJoints->enablePreprocessing = b;
}

void SimPart::EnableColl(bool b) {
  for (auto* c : colls) c->SetEnabled(b);
  if (rg) rg->detectCollisions = b;
}

void SimPart::ShowHit(bool b) {
  if (sprHit) sprHit->gameObject()->SetActive(b);
  if (sprStatus) sprStatus->gameObject()->SetActive(b);
}

void SimPart::ResetSim() {
  StopAllTasks();
  ShowHit(false);
  transform().SetLocalPosition(_localPos);
  transform().SetLocalRotation(_localQua);
  auto* pcm = PlayerControlManager::Instance;
  _modePlay = pcm ? pcm->modePlay : ModePlay::Normal;
}

void SimPart::UntilMode(bool b, int idLayer) {
  bUntilMode = b;
  for (auto* c : colls) c->gameObject()->layer = idLayer;
  ApplySorting();
}

void SimPart::OnCollisionEnter(const Collision& c) { Touch(c); }
void SimPart::OnCollisionStay(const Collision& c) { Touch(c); }

void SimPart::Touch(const Collision& c) {
  if (!c.collider || c.collider->gameObject()->layer != Layers::RagdollPart) return;
  if (bUntilMode) {
    if (Rigidbody* other = c.rigidbody) {
      Vec2 d = (other->transform().position().xy() - transform().position().xy()).normalized();
      other->AddForce(Vec3{d.x, d.y, 0} * 500000.f);
    }
    return;
  }
  if (!bDectCollision || !_playerSimulator) return;
  if (_modePlay == ModePlay::Normal)
    _playerSimulator->CollisionPlayer();
  else
    _playerSimulator->ConnectVehicle();
}

FB_REGISTER_COMPONENT(SimPart) { t.Field("id", &SimPart::id); }
