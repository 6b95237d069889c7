#include "game/pusher/SimPart.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/render/SpriteRenderer.h"
#include "game/flow/BadLogic.h"
#include "game/flow/PhysicsNames.h"
#include "game/flow/PlayerControlManager.h"
#include "game/pusher/PlayerSimulator.h"
#include "game/ragdoll/CollisionControl.h"
#include "game/ragdoll/PlayerAngle.h"
#include "game/ragdoll/PlayerMovement.h"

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
        hingeJoints->connectedBody =
            pusher->simParts[parent]->rg ? pusher->simParts[parent]->rg->ref<Rigidbody>() : Ref<Rigidbody>();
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

// The weapon's push is 500000 along d, but never more than takes the part to the ragdoll's speed
// cap within the coming step: the body caps every part's speed at its next step anyway, and a
// part flung further in one step than its joint can follow would tear off on every blow.
float SimPart::UntilPush(const Rigidbody& body, Vec2 d) {
  constexpr float kForce = 500000.f;
  auto* pcm = PlayerControlManager::Instance;
  float cap = pcm && pcm->playerMovement ? pcm->playerMovement->maxSpeed : 70.f;
  float dt = Time::fixedDeltaTime;
  if (!(dt > 0)) return kForce;
  float room = cap - Vec2::Dot(body.velocity().xy(), d);
  if (room <= 0) return 0;
  return std::min(kForce, body.mass * room / dt);
}

// The ragdoll's joints give way well below such a push: pushed one part at a time its limbs would
// tear off at every blow. A touched part that still hangs on the body takes the body along: every
// part of it still attached gets the push (each to the speed cap), so that the body flies off as
// one; a torn-off part flies alone. However many of its parts the weapon touches in a physics
// step, the body is pushed once in it (pushes add up within a step, and each is already enough
// to reach the cap: more would only fling the parts apart).
void SimPart::PushBody(Rigidbody& body, Vec2 d) {
  auto* part = body.gameObject()->GetComponent<CollisionControl>();
  PlayerMovement* pm = part ? part->movement : nullptr;
  if (!part || part->bBreak || !pm) {
    body.AddForce(Vec3{d.x, d.y, 0} * UntilPush(body, d));
    return;
  }
  static const PlayerMovement* s_lastBody = nullptr;
  static int64_t s_lastStep = -1;
  int64_t step = Engine::Get().fixedStepCount();
  if (s_lastBody == pm && s_lastStep == step) return;
  s_lastBody = pm;
  s_lastStep = step;
  for (CollisionControl* p : pm->collisionControls)
    if (p && p->Rgbr && !p->bBreak) p->Rgbr->AddForce(Vec3{d.x, d.y, 0} * UntilPush(*p->Rgbr, d));
}

void SimPart::OnCollisionEnter(const Collision& c) { Touch(c); }
void SimPart::OnCollisionStay(const Collision& c) { Touch(c); }

void SimPart::Touch(const Collision& c) {
  if (!c.collider || c.collider->gameObject()->layer != Layers::RagdollPart) return;
  if (bUntilMode) {
    if (AttackUntilTarget) AttackUntilTarget();
    if (Rigidbody* other = c.rigidbody) {
      Transform* from = weaponCentre ? weaponCentre : &transform();
      Vec2 d = (other->transform().position().xy() - from->position().xy()).normalized();
      PushBody(*other, d);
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
