/*
 * Runs an attempt from the swinging bar to the reset. A tap goes through OnFinishPress to Strike,
 * which rounds the reading, sets BadLogic::playing and takes either the pusher or the vehicle
 * branch. CallAdForce or CallAddFroceCar then pushes the ragdoll, sharing one latch so that only
 * the first call of an attempt counts. ResetScene clears the attempt's state and stops its tasks;
 * ResetDone, handed to the ragdoll's reset as a callback, sets the scene up again for the current
 * mode. The pusher and ragdoll pointers can be null, so test them before use.
 */
#include "game/flow/PlayerControlManager.h"

#include "engine/anim/Animator.h"
#include "engine/automation/Automation.h"
#include "engine/core/Events.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "game/ads/AllInOne.h"
#include "game/collections/SkinContainer.h"
#include "game/flow/AttackPusher.h"
#include "game/flow/BadLogic.h"
#include "game/flow/Cinematic.h"
#include "game/flow/ComfortSettings.h"
#include "game/flow/LevelBonusManager.h"
#include "game/flow/LevelData.h"
#include "game/flow/NewBar.h"
#include "game/flow/PhysicsNames.h"
#include "game/flow/RunRecorder.h"
#include "game/flow/TaskUtil.h"
#include "game/pusher/PlayerSimulator.h"
#include "game/ragdoll/CollisionControl.h"
#include "game/ragdoll/DirectionAddForce.h"
#include "game/ragdoll/PlayerAngle.h"
#include "game/ragdoll/PlayerMovement.h"
#include "game/ragdoll/PresentationCalls.h"
#include "game/screens/GUIManager.h"
#include "game/vehicles/VehicleManager.h"
#include "game/weapons/GunConnectIK.h"
#include "game/weapons/GunManager.h"
#include "game/weapons/BulletContainer.h"

using namespace engine;

// Rounds up to the next fifth and decides who loses. A reading of 0.5 becomes 0.6: enough for the
// pusher to win, but still a loss on a vehicle level, which needs more than 0.6. Zero gives 0.2,
// so no strike is without power.
PlayerControlManager::Power PlayerControlManager::Quantise(float r) {
  if (r <= 0.2f) return {0.2f, true, true};
  if (r <= 0.4f) return {0.4f, true, true};
  if (r <= 0.6f) return {0.6f, false, true};
  if (r <= 0.8f) return {0.8f, false, false};
  return {1.0f, false, false};
}

// Sets the power and both lose flags together, whatever the mode; Strike then acts on the flag
// that belongs to its branch.
void PlayerControlManager::ApplyQuantised(float r) {
  bPusherLose = bCarBreakLose = _bSlowStrike = false;
  Power p = Quantise(r);
  ratio = p.ratio;
  bPusherLose = p.pusherLose;
  bCarBreakLose = p.carBreakLose;
}

// ------------------------------------------------------------------------------------- set-up

void PlayerControlManager::Awake() {
  RunRecorder::OnAttemptReset();
  // The mode has to be known before the vehicle or pusher set-up is chosen further down.
  LoadNewMode();
  bPlayerCreated = false;
  Time::targetFrameRate = 60;
  bCarHit = false;
  // The first controller keeps the slot; a second one alive at the same time does not replace it.
  if (!Instance) Instance = this;
  // The bar probe lets automation wait for a bar value.
  Automation::SetBarProbe([](float& r) {
    // Looks the controller up at each call instead of capturing it, so the probe holds no pointer
    // to a destroyed one. With no controller or a still bar it returns false and leaves r
    // untouched.
    auto* pcm = Instance;
    if (!pcm || !pcm->newBar->IsSwinging()) return false;
    r = pcm->newBar->GetRatio();
    return true;
  });
  idSim = LevelData::CurSkinSim();
  playerSimulator = skinContainer->CreateSim(idSim);
  // Reads posSim[0] without a size test, relying on the two-marker check in the registration
  // below.
  if (playerSimulator) playerSimulator->transform().SetPosition(posSim[0]->position());
  GiveGunMount();
  skinContainer->PreloadPlayer(LevelData::CurSkin());
  // The ragdoll's layer never collides with itself: its parts pass each other, and so do the
  // vehicle pieces that share the layer while it rides.
  Physics::IgnoreLayerCollision(Layers::RagdollPart, Layers::RagdollPart);
  // Projectiles pass the pusher: its own gun fires from its hands.
  Physics::IgnoreLayerCollision(Layers::Projectile, Layers::Pusher);
  bool vehicle = modePlay == ModePlay::BreakCar;
  if (auto* l = lineVs.get()) l->SetActive(vehicle);
  if (auto* vm = vehicleManager.get()) vm->VehicleMode(vehicle);
  PoseSimMode(!vehicle);
  if (vehicle) ShowBar(false);
}

// The ragdoll starts at marker 0, off screen. On a vehicle level CreatePlay also calls the
// vehicle's hook, or waits for it if it is not set yet.
void PlayerControlManager::Start() {
  posBar->transform.SetPosition({tPosBar->position().x, tPosBar->position().y, 10});
  CreatePlay(LevelData::CurSkin(), 0);
  cinematic->Play();
  PlaceSkinButtons();
}

void PlayerControlManager::PlaceSkinButtons() {
  auto* g = GUIManager::Instance;
  if (!g) return;
  g->SetPosButton(posSim[1]->position(), posPlayer[1]->position());
  if (modePlay == ModePlay::BreakCar)
    if (Transform* v = posVehicle.get()) g->SetPosButtonVehicle(v->position());
}

// Only the controller that holds the slot clears it and the probe, so destroying a duplicate
// leaves the live one working.
void PlayerControlManager::OnDestroy() {
  if (Instance == this) {
    Instance = nullptr;
    Automation::SetBarProbe(nullptr);
  }
}

// Neither ResetScene nor ResetDone calls this, so after a level change modePlay must already be up
// to date when ResetDone branches on it.
void PlayerControlManager::LoadNewMode() {
  int level = LevelData::CurLevel();
  modePlay = modePlayOfLevel ? modePlayOfLevel(level) : ModePlay::Normal;
  modeBreakCar = modeBreakCarOfLevel ? modeBreakCarOfLevel(level) : BreakCar::Normal;
}

// ------------------------------------------------------------------------------------- pusher animation

void PlayerControlManager::SetSimAttack(int v) {
  if (playerSimulator) playerSimulator->animator->SetInteger(Attack, v);
}

void PlayerControlManager::SetSimSpeed(float v) {
  if (playerSimulator) playerSimulator->animator->SetFloat(PlayerSimulator::FSpeed, v);
}

// ------------------------------------------------------------------------------------- the bar

void PlayerControlManager::OnStartPress() {
  // Marks a new bar start for the recorder. SyncBarSpeed skips this step, so changing the speed in
  // mid-swing does not count as another start.
  RunRecorder::OnBarStart();
  ApplyBarSpeed();
  SetSimAttack(1);
}

void PlayerControlManager::SyncBarSpeed() {
  if (newBar->IsSwinging()) ApplyBarSpeed();
}

void PlayerControlManager::ApplyBarSpeed() {
  NewBar* bar = newBar.get();
  _barSlow = RunReplay::active() ? RunReplay::code().slowBar : ComfortSettings::barSpeed() == BarSpeed::Slow;
  float speed = LevelData::CurLevel() > 5 ? durationClick + 0.1f : durationClick;
  // The bar adds its own 0.1 to what it is given; the slow setting slows the whole swing.
  if (_barSlow) speed = (speed + 0.1f) * ComfortSettings::kSlowBarFactor - 0.1f;
  bar->Show(true, speed);
}

// Showing the bar also starts it and puts the pusher in attack state 1. The objects are activated
// first because IsSwinging needs an active animator. Hiding only deactivates them; Strike stops
// the swing itself with Show(false).
void PlayerControlManager::ShowBar(bool b) {
  posBar->SetActive(b);
  newBar->gameObject()->SetActive(b);
  if (b) OnStartPress();
}

void PlayerControlManager::ResetBar() {
  newBar->ResetBar();
}

// ------------------------------------------------------------------------------------- the strike

void PlayerControlManager::OnFinishPress() {
  // A replay strikes by itself, at the frame its code gives.
  if (RunReplay::active()) return;
  Strike(newBar->GetRatio());
}

bool PlayerControlManager::Strike(float barRatio) {
  // Only a swinging bar takes a tap: a second tap during the flight does nothing.
  NewBar* bar = newBar.get();
  // Both tests matter: playing blocks a strike while an attempt runs, and the swing test blocks
  // one while the bar is hidden or stopped.
  if (BadLogic::playing || !bar->IsSwinging()) return false;
  if (auto* gate = AllInOne::Instance) gate->PostEventCustom("Playlevel" + std::to_string(LevelData::CurLevel()));
  Presentation::MusicOn(false);
  Presentation::Click();
  BadLogic::playing = true;
  if (auto* gate = AllInOne::Instance) gate->ShowBanner(false);
  _strikeRealTime = Time::unscaledTime;
  auto* gui = GUIManager::Instance;
  if (modePlay == ModePlay::Normal) {
    Presentation::CameraStart();
    if (gui) gui->OnFinishPress();
    bar->Show(false, 0);
    // Must come before OnStrike, which is handed this controller, and before the speed and the
    // lose branch, which read the new ratio and flag.
    ApplyQuantised(barRatio);
    RunRecorder::OnStrike(*this);
    ShowBar(false);
    // Stronger strikes play faster: power 0.2 gives speed 0.7 and power 1.0 gives 1.5.
    SetSimSpeed(ratio + 0.5f);
    if (auto* tv = triggerVehicle.get()) tv->SetActive(false);
    SetSimAttack(2);
    EventLog::Emit("strike", {{"ratio", static_cast<double>(ratio)}, {"lose", bPusherLose}});
    // A weak strike, power 0.2 or 0.4, turns the attempt round: items are blocked, the ragdoll
    // stops taking damage, the pusher is readied to lose, and the ragdoll is turned about and set
    // to hit back. The connector is tied to body part 5 if both exist.
    if (bPusherLose) {
      if (gui) gui->ShowPlaying(false);
      if (blockItems) blockItems();
      if (playerMovement) playerMovement->bDamage = false;
      if (playerSimulator) playerSimulator->ReadyLose();
      if (auto* ap = attackPusher.get(); ap && playerMovement && playerMovement->collisionControls[5])
        ap->ConnectBody(playerMovement->collisionControls[5]->Rgbr);
      Flip(true);
      if (playerMovement) playerMovement->animator->SetInteger("attack", 1);
      // Fallback in case the return blow never reaches the pusher.
      StartTask(EnsureHitBack());
    }
  } else {
    bar->Show(false, 0);
    ApplyQuantised(barRatio);
    RunRecorder::OnStrike(*this);
    EventLog::Emit("strike", {{"ratio", static_cast<double>(ratio)}, {"lose", bCarBreakLose}});
    if (auto* tv = triggerVehicle.get()) tv->SetActive(true);
    if (auto* l = lineVs.get()) l->SetActive(false);
    // Hides the bar only; on a vehicle level the hook called next carries the attempt on.
    ShowBar(false);
    if (OnStartModeCarBreak) OnStartModeCarBreak();
    if (gui) gui->OnFinishPress();
    if (blockItems) blockItems();
  }
  TaskUtil::Schedule(this, [] {
    if (auto* g = GUIManager::Instance) g->CheckInterNet();
  }, 10.f);
  return true;
}

// Launches the ragdoll on foot with the hit parts listed under id. The latch is set before id is
// checked, so a call with an id out of range still uses up the attempt's one push. Only ResetScene
// clears the latch.
void PlayerControlManager::CallAdForce(int id) {
  if (_bAddForceed) return;
  _bAddForceed = true;
  if (playerMovement && id >= 0 && id < static_cast<int>(listIDPartDamages.size()))
    playerMovement->_ADDFORCE(listIDPartDamages[id].listIDDamage, ratio, false);
  TaskUtil::Schedule(this, [this] {
    // bUntilSim is read when the three seconds are up, not when the strike lands, so setting it in
    // between still keeps the pusher visible. ResetScene switches a hidden pusher on again.
    if (!bUntilSim && playerSimulator) playerSimulator->gameObject()->SetActive(false);
  }, 3.f);
}

// The vehicle counterpart of CallAdForce, behind the same latch. The ragdoll is detached from its
// parent before the force, even if id is out of range, and the pusher is not hidden afterwards.
void PlayerControlManager::CallAddFroceCar(int id, Vec2 dir) {
  if (_bAddForceed) return;
  _bAddForceed = true;
  if (!playerMovement) return;
  playerMovement->transform().SetParent(nullptr, true);
  if (id >= 0 && id < static_cast<int>(listIDPartDamages.size()))
    playerMovement->_AddForceCar(listIDPartDamages[id].listIDDamage, ratio, dir);
}

// Plays a strike at a given raw power without a swinging bar. It bypasses Strike, so its guard,
// the recorder, the event log and the lose branch are all left out. The strike time is stamped at
// once, but playing is set only 0.8 seconds later, together with attack state 2.
void PlayerControlManager::PowerTest(float a) {
  ShowBar(false);
  SetSimAttack(1);
  ApplyQuantised(a);
  _strikeRealTime = Time::unscaledTime;
  TaskUtil::Schedule(this, [this] {
    newBar->Show(false, 0);
    BadLogic::playing = true;
    SetSimAttack(2);
  }, 0.8f);
}

// ------------------------------------------------------------------------------------- characters

void PlayerControlManager::CreatePlay(int id, int idPos) {
  idPlayer = id;
  playerMovement = skinContainer->CreatePlayer(id);
  if (!playerMovement) return;
  // Each part gets its back pointer before _Start runs, so start-up code can already rely on it.
  for (auto* p : playerMovement->collisionControls)
    if (p) p->movement = playerMovement;
  playerMovement->_Start();
  // Only the first pose entry supplies the launch direction and power; without one the ragdoll
  // keeps its own values.
  if (!poSe.empty()) {
    if (auto* d = poSe[0].directionAddForce.get()) {
      playerMovement->directionI = d;
      playerMovement->power = d->power;
    }
  }
  if (idPos >= 0 && idPos < static_cast<int>(posPlayer.size()))
    playerMovement->transform().SetPosition(posPlayer[idPos]->position());
  if (auto* root = playerMovement->collisionControls[1]) Presentation::CameraAddTarget(&root->transform());
  bPlayerCreated = true;
  // A replacement ragdoll takes over the facing last given to Flip.
  if (_bFlipPlayer) Flip(true);
  // The vehicle has to take in the new ragdoll. Its hook may not be set this early, in which case
  // a task waits for it.
  if (modePlay == ModePlay::BreakCar) {
    if (CarBreakRenewPlayer)
      CarBreakRenewPlayer();
    else
      StartTask(WaitRenewPlayer());
  }
}

// The ragdoll's return blow lands about half a second after a weak strike. Should it never land
// (the connector or the fist missing, the pusher moved away), the pusher falls all the same, so
// that the attempt ends as a weak strike's does.
Task PlayerControlManager::EnsureHitBack() {
  co_await WaitRealSeconds(kHitBackSeconds);
  // Nothing is left to end if the attempt is already over.
  if (!BadLogic::playing) co_return;
  if (playerSimulator) {
    // A blow that did land has already been handled, so the pusher must not be felled twice.
    if (!playerSimulator->attackedByPlayer()) playerSimulator->CollisionPlayer();
  } else if (auto* g = GUIManager::Instance) {
    // With no pusher to fall, the game screen is told directly that the attempt has ended.
    g->OnEndGame();
  }
}

// Checks once a frame with no time limit; it ends when the hook appears or when ResetScene stops
// the tasks.
Task PlayerControlManager::WaitRenewPlayer() {
  while (!CarBreakRenewPlayer) co_await NextFrame();
  CarBreakRenewPlayer();
}

// Lets go of everything tied to the ragdoll before destroying it: first the connector, then the
// camera targets. The pointer is cleared last, so the null tests elsewhere hold.
void PlayerControlManager::DestroyPlayer() {
  if (!playerMovement) return;
  // The counter-strike connector may still ride on the fist: it stays with the controller.
  if (auto* ap = attackPusher.get()) ap->ResetAttack();
  Presentation::CameraRemoveAllTargets();
  Object::Destroy(playerMovement->gameObject());
  playerMovement = nullptr;
}

// Puts a new pusher straight on the strike marker, unlike Awake, which uses the off-screen one.
// The gun mount is handed over before SynData runs, so the gun works with the new pusher's arm
// rig.
void PlayerControlManager::CreateSim(int id) {
  idSim = id;
  playerSimulator = skinContainer->CreateSim(id);
  if (!playerSimulator) return;
  playerSimulator->transform().SetPosition(posSim[1]->position());
  SetSimAttack(1);
  GiveGunMount();
  if (auto* g = gunManager.get()) g->SynData();
}

// Call it whenever the pusher changes; with no pusher the mount is set to null instead of keeping
// the old arm rig.
void PlayerControlManager::GiveGunMount() {
  if (auto* g = gunManager.get())
    g->gunConnectIK = playerSimulator ? playerSimulator->GetComponentInChildren<GunConnectIK>(true) : nullptr;
}

void PlayerControlManager::DestroySim(int) {
  if (!playerSimulator) return;
  Object::Destroy(playerSimulator->gameObject());
  playerSimulator = nullptr;
}

// Remembers the facing even when there is no ragdoll, so the next CreatePlay can apply it.
void PlayerControlManager::Flip(bool b) {
  _bFlipPlayer = b;
  if (playerMovement) playerMovement->transform().SetRotation(Quat::Euler(0, b ? 180.f : 0.f, 0));
}

void PlayerControlManager::PoseSimMode(bool b) {
  if (auto* p = btnPoseSim.get()) p->SetActive(b);
}

// The zone is moved before it is switched on, so it never becomes active at its previous place.
void PlayerControlManager::SetWinZone(bool b, Vec3 pos) {
  if (auto* w = windZoneCar.get()) {
    w->transform.SetPosition(pos);
    w->SetActive(b);
  }
}

// Checks nothing despite its name: it always hides the line and detaches the ragdoll if there is
// one.
void PlayerControlManager::CheckPlayerParent() {
  if (auto* l = lineVs.get()) l->SetActive(false);
  if (playerMovement) playerMovement->transform().SetParent(nullptr, true);
}

// Counts the call even without a ragdoll; ResetScene sets the count back to zero.
void PlayerControlManager::Outcheck() {
  countCancel += 1;
  if (playerMovement) playerMovement->OutCheck();
}

void PlayerControlManager::ToHole(bool bVideo) {
  bHole = true;
  if (playerMovement) playerMovement->StartHole();
  if (auto* lb = LevelBonusManager::Instance) lb->Show([] {}, bVideo);
}

// The target is the bonus start only if b is true and a bonus manager exists, otherwise the
// origin; b itself is passed on unchanged.
void PlayerControlManager::ContinueHole(bool b) {
  if (!playerMovement) return;
  auto* lb = LevelBonusManager::Instance;
  playerMovement->ToHole(b && lb ? lb->PosStartBonus() : Vec3::zero(), b);
}

void PlayerControlManager::FixOnSkip() {
  if (playerMovement)
    if (auto* root = playerMovement->collisionControls[1]) Presentation::CameraAddTarget(&root->transform());
}

// ------------------------------------------------------------------------------------- reset

void PlayerControlManager::ResetScene() {
  RunRecorder::OnAttemptReset();
  countCancel = 0;
  _strikeRealTime = -1;
  bUntilSim = false;
  bHole = false;  // a hole left open by the last attempt must not block the next one's end
  BadLogic::playing = false;
  if (auto* lb = LevelBonusManager::Instance) lb->ResetScene();
  if (auto* g = gunManager.get()) g->ResetGun();
  if (auto* ap = attackPusher.get()) ap->ResetAttack();
  ShowBar(false);
  bCarBreakLose = false;
  Presentation::CameraReset();
  _bAddForceed = false;
  if (auto* bc = BulletContainer::Instance) bc->ResetScene();
  Presentation::ResetEffects();
  // Ends a pending EnsureHitBack. Otherwise, after a weak strike at 0 s, a reset at 2 s and a new
  // strike at 3 s, the old task would wake at 4 s, find playing true and fell the pusher in the
  // wrong attempt.
  StopAllTasks();
  Presentation::ResetSlowMotion();
  if (playerMovement) playerMovement->ResetPlayer([this] { ResetDone(); });
  if (playerSimulator) {
    // CallAdForce may have hidden the pusher, so it is switched on before being reset.
    playerSimulator->gameObject()->SetActive(true);
    playerSimulator->ResetSim();
  }
}

void PlayerControlManager::ResetDone() {
  // On a vehicle level the bar stays hidden here; the hook seats the ragdoll again and the line
  // that Strike hid comes back.
  if (modePlay == ModePlay::BreakCar) {
    if (CarBreakRenewPlayer) CarBreakRenewPlayer();
    if (auto* l = lineVs.get()) l->SetActive(true);
    if (auto* vm = vehicleManager.get()) vm->VehicleMode(true);
    PoseSimMode(false);
  } else {
    // The needle is rewound before ShowBar starts it, so each attempt begins with the same swing.
    ResetBar();
    ShowBar(true);
    if (playerMovement)
      playerMovement->transform().SetPosition(posPlayer[1]->position());
    if (auto* vm = vehicleManager.get()) vm->VehicleMode(false);
    PoseSimMode(true);
    // A broken ragdoll is not mended but replaced by a new one of the same skin at the strike
    // marker. Destroying comes first because CreatePlay overwrites the pointer.
    if (playerMovement && playerMovement->bBreaked) {
      DestroyPlayer();
      CreatePlay(idPlayer, 1);
    }
  }
  // Comes after the possible replacement, so it acts on the ragdoll that will be used.
  if (playerMovement) playerMovement->OnAnimator(true);
  // The level may have changed mode since the last attempt.
  PlaceSkinButtons();
  // Play resumes only once the characters, bar and buttons are in place.
  BadLogic::UnPauseGame();
}

// Binds members to the names that scene content uses, so renaming a string here breaks content
// that sets it. References not in the required list may be absent and are tested for null before
// use.
FB_REGISTER_COMPONENT(PlayerControlManager) {
  t.Field("modePlay", &PlayerControlManager::modePlay);
  t.Field("modeBreakCar", &PlayerControlManager::modeBreakCar);
  t.Field("skinContainer", &PlayerControlManager::skinContainer);
  t.Field("vehicleManager", &PlayerControlManager::vehicleManager);
  t.Field("gunManager", &PlayerControlManager::gunManager);
  t.Field("cinematic", &PlayerControlManager::cinematic);
  t.Field("newBar", &PlayerControlManager::newBar);
  t.Field("posBar", &PlayerControlManager::posBar);
  t.Field("tPosBar", &PlayerControlManager::tPosBar);
  t.Field("attackPusher", &PlayerControlManager::attackPusher);  // optional: an attempt ends without its return blow
  t.Field("playerAngle", &PlayerControlManager::playerAngle);
  t.Field("posSim", &PlayerControlManager::posSim);
  t.Field("posPlayer", &PlayerControlManager::posPlayer);
  t.Field("poSe", &PlayerControlManager::poSe);
  t.Field("listIDPartDamages", &PlayerControlManager::listIDPartDamages);
  t.Field("durationClick", &PlayerControlManager::durationClick);
  t.Field("bSkipCinematic", &PlayerControlManager::bSkipCinematic);
  t.Field("lineVs", &PlayerControlManager::lineVs);
  t.Field("btnPoseSim", &PlayerControlManager::btnPoseSim);
  t.Field("triggerVehicle", &PlayerControlManager::triggerVehicle);
  t.Field("windZoneCar", &PlayerControlManager::windZoneCar);
  t.Field("posVehicle", &PlayerControlManager::posVehicle);
  t.Field("posBreakCar", &PlayerControlManager::posBreakCar);
  for (const char* f : {"skinContainer", "cinematic", "newBar", "posBar", "tPosBar", "playerAngle", "posSim", "posPlayer"})
    t.Require(f);
  // [0] where the characters wait off screen, [1] where they stand for the strike.
  t.Check([](const PlayerControlManager& m, std::string& field, std::string& err) {
    // The field name and message are filled in even when the check passes; only the returned value
    // decides. With two posSim markers and one posPlayer, the field named is posPlayer.
    field = m.posSim.size() < 2 ? "posSim" : "posPlayer";
    err = "needs the off-screen and the strike marker";
    return m.posSim.size() >= 2 && m.posPlayer.size() >= 2;
  });
  // Makes these methods callable by name, so their names and parameters are part of the contract
  // too.
  t.Operation("OnFinishPress", &PlayerControlManager::OnFinishPress);
  t.Operation("OnStartPress", &PlayerControlManager::OnStartPress);
  t.Operation("ResetScene", &PlayerControlManager::ResetScene);
  t.Operation("PowerTest", &PlayerControlManager::PowerTest);
}
