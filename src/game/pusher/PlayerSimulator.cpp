/*
 * Drives the pusher through two states: animated, with kinematic parts and colliders off, and
 * knocked over, with the animator off and the parts moved by physics. The integer Attack steps the
 * animator through the strike, and AdForce passes a normal strike on to PlayerControlManager. In
 * return, SimPart reports touches with the ragdoll through CollisionPlayer or ConnectVehicle,
 * depending on the play mode. One-time flags guard these reactions, and ResetSim clears those of
 * the knock-over, drops pending tasks and brings the animated state back.
 */
#include "game/pusher/PlayerSimulator.h"

#include "engine/anim/Animator.h"
#include "engine/physics/Physics.h"
#include "engine/render/SpriteRenderer.h"
#include "game/flow/BadLogic.h"
#include "game/flow/LevelData.h"
#include "game/flow/PlayerControlManager.h"
#include "game/flow/TaskUtil.h"
#include "game/pusher/SimPart.h"
#include "game/ragdoll/CollisionControl.h"
#include "game/ragdoll/PlayerMovement.h"
#include "game/ragdoll/PresentationCalls.h"
#include "game/screens/GUIManager.h"

using namespace engine;

void PlayerSimulator::Awake() {
  simParts = gameObject()->GetComponentsInChildren<SimPart>(true);
  // The parts' own set-up comes after this one: they find their bodies and joints now, so that
  // the joint settings, the freeze and the collider switch below reach them.
  for (size_t i = 0; i < simParts.size(); ++i) {
    // The id is the index in simParts. SimPart uses it to look up its parent, joint limits and
    // spring, and _listIDForce refers to it too.
    simParts[i]->id = static_cast<int>(i);
    simParts[i]->Bind();
  }
  Physics::IgnoreCollisionsWithin(&transform());  // its own parts pass each other, as the ragdoll's do
  if (!bPreview) {
    for (size_t i = 0; i < simParts.size(); ++i) {
      // Needs every part bound first, because a part's joint is connected to the body of its
      // parent. Part 1 is the exception: it gets no joint set-up, but constraints on its body.
      simParts[i]->Init(this, i != 1);
      simParts[i]->Freeze(true);
      simParts[i]->EnableColl(false);
    }
  }
}

void PlayerSimulator::Start() {
  if (_started) return;
  // Guards the engine's call only; ResetSim goes straight to _Start to set the pusher up again.
  _started = true;
  _Start();
}

void PlayerSimulator::OnAnimation(bool b) {
  animator->SetEnabled(b);
  iks->SetActive(b);
}

void PlayerSimulator::_Start() {
  OnAnimation(true);
  auto* pcm = PlayerControlManager::Instance;
  // A shop's preview always shows its strike pose, in vehicle levels too.
  _modePlay = pcm && !bPreview ? pcm->modePlay : ModePlay::Normal;
  if (_modePlay == ModePlay::BreakCar) {
    // Layers 0 to 4 belong to the poses, layer 5 to the vehicle mode. An animator without that
    // layer is left alone.
    if (animator->layerCount() > 5) animator->SetLayerWeight(5, 1);
    _modeBreakCar = pcm ? pcm->modeBreakCar : BreakCar::Normal;
  } else {
    Sync();
  }
  if (!bPreview) {
    int n = static_cast<int>(poseStart);
    // Playing with a pose also records it as unlocked; a preview does not.
    LevelData::SetFlag(StoreKeys::PoseUnlocked(PoseStartName(poseStart), n), true);
  }
  if (pcm && !bPreview) pcm->Flip(true);
}

void PlayerSimulator::Sync() {
  int layer = static_cast<int>(poseStart);
  // Ignores poses that have no layer. Only the chosen layer is raised, the weights of the others
  // are not touched here.
  if (layer < 0 || layer > 4 || layer >= animator->layerCount()) return;
  animator->SetLayerWeight(layer, 1);
}

void PlayerSimulator::SetPoseStart(PoseStart pose, bool b) {
  poseStart = pose;
  animator->Rebind();
  Sync();
  if (b) {
    // Pending steps of the old loop have to go first, or two loops would set Attack in turns.
    StopAllTasks();
    Replay();
  }
}

void PlayerSimulator::ShowPreview() {
  if (bPreview) return;
  bPreview = true;
  Replay();
}

void PlayerSimulator::ShowPreview(bool b) { gameObject()->SetActive(b); }

void PlayerSimulator::SimPreview(bool b) {
  // Passing true only sets the flag. Passing false leaves the preview: the loop is dropped, and
  // half a second later the strike is readied and the bar shown.
  bPreview = b;
  if (b) return;
  StopAllTasks();
  animator->Rebind();
  Sync();
  TaskUtil::Schedule(this, [this] { _SimPreview(); }, 0.5f);
}

void PlayerSimulator::_SimPreview() {
  animator->SetInteger(AttackHash, 1);
  if (auto* pcm = PlayerControlManager::Instance) pcm->ShowBar(true);
}

void PlayerSimulator::Replay() {
  // The preview loop runs Attack 1, after a second 2, and then waits for AdForce, which sets 3 a
  // second later; one more second leads back here.
  animator->SetInteger(AttackHash, 1);
  TaskUtil::Schedule(this, [this] { _ShowPreview(); }, 1.f);
}

void PlayerSimulator::_ShowPreview() {
  animator->SetInteger(AttackHash, 2);
  animator->SetFloat(FSpeed, 1);
}

void PlayerSimulator::_AddForcce() {
  animator->SetInteger(AttackHash, 3);
  TaskUtil::Schedule(this, [this] { Replay(); }, 1.f);
}

// ------------------------------------------------------------------------------------- the strike

void PlayerSimulator::AdForce() {
  // Vehicle levels strike through AddForceCar instead.
  if (_modePlay == ModePlay::BreakCar) return;
  if (bPreview) {
    TaskUtil::Schedule(this, [this] { _AddForcce(); }, 1.f);
    return;
  }
  auto* pcm = PlayerControlManager::Instance;
  if (!pcm || pcm->bPusherLose) return;
  Presentation::Kick();
  pcm->CallAdForce(static_cast<int>(poseStart));
}

void PlayerSimulator::AddForceCar() {
  if (bPreview) return;
  if (auto* pcm = PlayerControlManager::Instance; pcm && pcm->OnCarBreakHuman) pcm->OnCarBreakHuman();
}

// Arms the parts: from now on their touches with the ragdoll are reported back to this class.
void PlayerSimulator::ReadyLose() {
  for (auto* p : simParts) {
    p->bDectCollision = true;
    p->EnableColl(true);
  }
}

void PlayerSimulator::OnDectVehicle(bool b) {
  // Cleared so that the next touch can trigger ConnectVehicle once more. The colliders are
  // switched on whatever b is.
  bConnectVehicle = false;
  for (auto* p : simParts) {
    p->bDectCollision = b;
    p->EnableColl(true);
  }
}

void PlayerSimulator::CollisionPlayer() {
  // Several parts can touch in the same step, and touches repeat while contact lasts; only the
  // first may count.
  if (_bAttackByPlayer) return;
  _bAttackByPlayer = true;
  Presentation::Kick();
  // The animator has to let go first, or it would keep posing the parts against the physics.
  OnAnimation(false);
  for (auto* p : simParts) {
    // Released before the push, since a kinematic body does not respond to forces.
    p->Freeze(false);
    if (p->rg) p->rg->AddForce({-500, 500, 0});
  }
  // Comes on top of the push in the loop, so part 1 gets (-10500, 20500) in all.
  if (simParts.size() > 1 && simParts[1]->rg) simParts[1]->rg->AddForce({-10000, 20000, 0});
  DamagePart(1);
  TaskUtil::Schedule(this, [this] { _CollisionPlayer(); }, 0.8f);
}

void PlayerSimulator::_CollisionPlayer() {
  auto* pcm = PlayerControlManager::Instance;
  if (pcm && pcm->playerMovement)
    pcm->playerMovement->animator->SetInteger("attack", 2);
  // Together with the 0.8 seconds before it, the end screen follows 2.8 seconds after the hit.
  TaskUtil::Schedule(this, [this] { Lose(); }, 2.f);
}

void PlayerSimulator::Lose() {
  if (auto* g = GUIManager::Instance) g->OnEndGame();
}

void PlayerSimulator::ConnectVehicle() {
  if (bConnectVehicle) return;
  bConnectVehicle = true;
  auto* pcm = PlayerControlManager::Instance;
  if (!pcm) return;
  if (!pcm->bCarBreakLose) {
    if (_modeBreakCar == BreakCar::Gun) {
      animator->SetTrigger(IdleGun);
      // The items are unblocked by the completion, so the wait lasts as long as the gun needs and
      // not a fixed time.
      if (activeGun) activeGun([this] { ActiveItemNormal(); });
    } else {
      OnAnimation(false);
      TaskUtil::Schedule(this, [this] { ActiveItemNormal(); }, 4.f);
    }
  } else {
    OnAnimation(false);
    for (auto* p : simParts) {
      if (pcm->OnCarBreakHuman) pcm->OnCarBreakHuman();
      p->bDectCollision = false;
      p->Freeze(false);
    }
  }
}

void PlayerSimulator::ActiveItemNormal() {
  // With the gun, the pusher leaves the scene before the items are unblocked.
  if (_modeBreakCar == BreakCar::Gun) gameObject()->SetActive(false);
  if (unblockItems) unblockItems();
}

void PlayerSimulator::AddForceLose() {
  // One push per attempt, until ResetSim. Part 1 receives (-6000, 6000) in total.
  if (_bAddForce) return;
  _bAddForce = true;
  DamagePart(1);
  for (auto* p : simParts)
    if (p->rg) p->rg->AddForce({-1000, 1000, 0});
  if (simParts.size() > 1 && simParts[1]->rg) simParts[1]->rg->AddForce({-5000, 5000, 0});
}

void PlayerSimulator::DamagePart(float) {
  Presentation::Ouch();
  for (int id : _listIDForce) {
    // The list is set from outside, so ids without a part are skipped.
    if (id < 0 || id >= static_cast<int>(simParts.size())) continue;
    SimPart* p = simParts[id];
    Presentation::BloodBreak(p->transform().position(), &p->transform(), 90);
    p->ShowHit(true);
    // Scheduled on the part and not on the pusher, so it is the part's own ResetSim that cancels
    // it and hides the mark.
    TaskUtil::ScheduleWithTimeScale(p, [p] { p->ShowHit(false); }, 2.f);
  }
}

// ------------------------------------------------------------------------------------- per frame

void PlayerSimulator::Update() {
  if (bPreview || BadLogic::playing) return;
  auto* g = GUIManager::Instance;
  if (!g) return;
  if (!simParts.empty()) g->SyncLineSim(simParts[0]->transform().position());
  auto* pcm = PlayerControlManager::Instance;
  if (pcm && pcm->playerMovement && pcm->playerMovement->collisionControls[0])
    g->SyncLinePlayer(pcm->playerMovement->collisionControls[0]->transform().position());
}

void PlayerSimulator::ResetSim() {
  // Also cancels a pending Lose, which would otherwise end the new attempt.
  StopAllTasks();
  _bAddForce = _bAttackByPlayer = false;
  for (auto* p : simParts) {
    // Frozen before being put back, so that physics no longer moves the parts while they return to
    // the pose stored by Init.
    p->Freeze(true);
    p->EnableColl(false);
    p->ResetSim();
  }
  animator->Rebind();
  _Start();
}

FB_REGISTER_COMPONENT(PlayerSimulator) {
  t.Field("animator", &PlayerSimulator::animator);
  t.Field("poseStart", &PlayerSimulator::poseStart);
  t.Field("bPreview", &PlayerSimulator::bPreview);
  t.Field("iks", &PlayerSimulator::iks);
  t.Field("_listIDForce", &PlayerSimulator::_listIDForce);
  t.Require("animator").Require("iks");
  t.Operation("AdForce", &PlayerSimulator::AdForce);
  t.Operation("AddForceCar", &PlayerSimulator::AddForceCar);
  t.Operation("ResetSim", &PlayerSimulator::ResetSim);
}
