/*
 * Runs a vehicle through settling, release, drive, stop and reset as a chain of tasks that share a
 * handful of flags. Start launches _CheckStart, which freezes the settled body and records the
 * pose that ResetVehicle later puts back. In BreakCar mode WaitCar seats the ragdoll,
 * OnStartModeCarBreak starts the ride and IeOnTriggerVehilce ends it as a break or a loss;
 * otherwise the zone trigger is given Go, and Stop or StopGround ends the ride. _bGo gates the
 * driving in Update, and _bStop lets a stop happen once until the next reset.
 */
#include "game/vehicles/CarControl.h"

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Content.h"
#include "engine/core/Events.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/render/SpriteRenderer.h"
#include "game/flow/BadLogic.h"
#include "game/flow/LevelData.h"
#include "game/flow/MapConfigScript.h"
#include "game/flow/PhysicsNames.h"
#include "game/flow/PlayerControlManager.h"
#include "game/flow/TaskUtil.h"
#include "game/presentation/CameraControl.h"
#include "game/presentation/EffectManager.h"
#include "game/presentation/SlowMotionManager.h"
#include "game/presentation/SoundScript.h"
#include "game/pusher/PlayerSimulator.h"
#include "game/pusher/SimPart.h"
#include "game/ragdoll/CollisionControl.h"
#include "game/ragdoll/PlayerMovement.h"
#include "game/screens/GUIManager.h"
#include "game/vehicles/CarPart.h"
#include "game/vehicles/CarSensors.h"
#include "game/vehicles/VehicleManager.h"

using namespace engine;

namespace {
PlayerControlManager* Pcm() { return PlayerControlManager::Instance; }
PlayerMovement* Ragdoll() { return Pcm() ? Pcm()->playerMovement : nullptr; }
PlayerSimulator* Pusher() { return Pcm() ? Pcm()->playerSimulator : nullptr; }
Transform* RagdollRoot() {
  PlayerMovement* pm = Ragdoll();
  CollisionControl* c = pm ? pm->collisionControls[1] : nullptr;
  return c ? &c->transform() : nullptr;
}
// The size check keeps index 1 valid, so a pusher with fewer than two parts gives null.
Transform* PusherRoot() {
  PlayerSimulator* ps = Pusher();
  return ps && ps->simParts.size() > 1 ? &ps->simParts[1]->transform() : nullptr;
}
void CarSlow(bool b, float t) {
  if (auto* s = SlowMotionManager::Instance) s->CarSlow(b, t);
}
void SlowReset() {
  if (auto* s = SlowMotionManager::Instance) s->ResetScene();
}
void VehicleEvent(const char* action) { EventLog::Emit("vehicle", {{"action", action}}); }
}  // namespace

// ------------------------------------------------------------------------------------- rules

Vec3 CarControl::DriveVelocity(Vec3 v, float maxSpeed) {
  float m = v.magnitude();
  // Returning early below 2 also keeps the division from meeting a zero length.
  if (m < 2) return v;
  Vec3 u = v / m;
  // Over the limit only the length changes: with maxSpeed 50, (60, 0, 0) becomes (50, 0, 0).
  if (m > maxSpeed) return u * maxSpeed;
  // The push of 5 is scaled by the heading's x share: (6, 8, 0) has length 10, so x becomes 9 and
  // y stays 8. The result may pass maxSpeed and is then cut on the next call.
  return {v.x + 5.f * u.x, v.y, v.z};
}

float CarControl::SettleThreshold(bool bothWheelsGrounded, float offGroundTimer) {
  if (bothWheelsGrounded) return 0.25f;
  // After a second off the ground the looser limit of 0.5 applies, so a vehicle that never gets
  // both wheels down can still settle.
  return offGroundTimer <= 1 ? -1.f : 0.5f;
}

// ------------------------------------------------------------------------------------- set-up

void CarControl::Awake() {
  rg = GetComponent<Rigidbody>();
  // The order of this list matters: Start and LookUpWheels take its last two entries for the
  // wheels.
  carParts = gameObject()->GetComponentsInChildren<CarPart>(true);
  carGround = GetComponentInChildren<CarGround>(true);
  // The vehicle's own pieces and body pass through each other.
  Physics::IgnoreCollisionsWithin(&transform());
  for (auto* s : gameObject()->GetComponentsInChildren<SpriteRenderer>(true)) s->sortingLayerName = SortingLayers::Vehicle;
}

void CarControl::Start() {
  auto* pcm = Pcm();
  if (pcm)
    if (auto* vm = pcm->vehicleManager.get()) vm->carControl = this;
  _bMuteSound = LevelData::MuteSound();
  size_t n = carParts.size();
  // With fewer than two pieces both sensors stay null; _CheckStart then counts the vehicle as off
  // the ground and settles it by the timer.
  if (n >= 2) {
    _wheelGrounds[0] = carParts[n - 1]->gameObject()->AddComponent<WheelGround>();
    _wheelGrounds[1] = carParts[n - 2]->gameObject()->AddComponent<WheelGround>();
  }
  // The break-zone sensor is put on now and armed when a ride starts.
  if (carGround) _triggerVehicle = carGround->gameObject()->AddComponent<CarTriggerVehicle>();
  // The body must move freely until _CheckStart has seen it come to rest and freezes it again.
  if (rg) rg->isKinematic = false;
  _bCheckReadyDone = false;
  _modePlay = pcm ? pcm->modePlay : ModePlay::Normal;
  if (_modePlay == ModePlay::BreakCar) {
    maxSpeed = 40;
    StartTask(WaitCar());
    if (pcm) {
      // The manager's hooks go through a Ref and check it, so a call that comes after this vehicle
      // is gone does nothing.
      Ref<CarControl> self = ref<CarControl>();
      pcm->OnStartModeCarBreak = [self] {
        if (auto* c = self.get()) c->OnStartModeCarBreak();
      };
      pcm->CarBreakRenewPlayer = [self] {
        if (auto* c = self.get()) c->ReNewPlayer();
      };
      // Tells OnDestroy that this vehicle filled the manager's hooks and has to clear them.
      _bHooks = true;
    }
  }
  for (auto* p : carParts) p->CarStop = [this] { PartStopCar(); };
  TaskUtil::ScheduleWithTimeScale(this, [this] { StartTask(_CheckStart()); }, 0.3f);
  Transform* top = &transform();
  while (top->parent()) top = top->parent();
  // A broken piece comes loose under the topmost object: room for all of them there now.
  if (top != &transform()) top->gameObject()->ReserveChildren(carParts.size());
  // The reset is registered on the topmost object. RemoveAction climbs the same way to find the
  // map, so the vehicle must still hang under it then.
  if (auto* map = top->gameObject()->GetComponent<MapConfigScript>())
    _resetActionId = map->RegisterAction([self = ref<CarControl>()] {
      if (auto* c = self.get()) c->ResetVehicle();
    });
  MuteEngine();
}

void CarControl::OnDestroy() {
  auto* pcm = Pcm();
  VehicleManager* vm = pcm ? pcm->vehicleManager.get() : nullptr;
  // A map built again for the next attempt (after a passed last level) makes its vehicle before
  // this one goes at the frame's end: the hooks are the new vehicle's then, and stay.
  const bool replaced = vm && vm->carControl && vm->carControl != this;
  if (pcm && _bHooks && !replaced) {
    pcm->OnStartModeCarBreak = nullptr;
    pcm->CarBreakRenewPlayer = nullptr;
    pcm->OnCarBreakHuman = nullptr;
  }
  // Cleared only while it still points here, so that a successor's registration survives.
  if (vm && vm->carControl == this) vm->carControl = nullptr;
}

void CarControl::RemoveAction() {
  Transform* top = &transform();
  while (top->parent()) top = top->parent();
  if (auto* map = top->gameObject()->GetComponent<MapConfigScript>()) map->RemoveAction(_resetActionId);
  _resetActionId = 0;
}

std::string CarControl::PathName() const {
  auto* pcm = Pcm();
  if (pcm)
    if (auto* vm = pcm->vehicleManager.get())
      if (const WeaponData* d = vm->DataOfVehicle(idVehicle)) return d->pathName;
  return gameObject()->name;
}

void CarControl::MuteEngine() {
  if (auto* a = ads.get()) a->SetMute(_bMuteSound);
}

void CarControl::StopEngine() {
  if (auto* a = ads.get()) a->Stop();
}

void CarControl::PartStopCar() {
  // In BreakCar mode IeOnTriggerVehilce decides how the ride ends, so a piece touching the ragdoll
  // must not stop it.
  if (_modePlay != ModePlay::BreakCar) Stop();
}

// ------------------------------------------------------------------------------------- settling

Task CarControl::_CheckStart() {
  // Game time spent with a wheel off the ground; it adds up over separate hops and is not set back
  // on landing.
  float timer = 0;
  while (true) {
    bool grounded = _wheelGrounds[0] && _wheelGrounds[0]->bGround && _wheelGrounds[1] && _wheelGrounds[1]->bGround;
    if (!grounded) timer += Time::deltaTime;
    float threshold = SettleThreshold(grounded, timer);
    // Without a body this never breaks, which also keeps the unguarded uses of rg below from
    // meeting a null.
    if (threshold >= 0 && rg && rg->velocity().magnitude() <= threshold) break;
    co_await NextFrame();
  }
  for (auto& w : wheels)
    if (HingeJoint* h = w.get()) {
      // The parked state of a wheel; StartMotors reverses both switches.
      h->useLimits = true;
      h->useMotor = false;
    }
  if (Transform* c = centerOfMass.get()) rg->SetCenterOfMass(c->localPosition());
  // Frozen until a ride starts. The poses read below are the ones ResetVehicle restores, so they
  // have to be read after settling.
  rg->isKinematic = true;
  // The zone gets its callback only now, so it cannot start a ride through it before the vehicle
  // has settled.
  if (auto* t = triggerCheckPlayer.get()) t->Init([this] { Go(); });
  if (carGround) carGround->CarBreak = [this] { StopGround(); };
  _localRo = transform().localRotation();
  localPos = transform().localPosition();
  if (Transform* c = centerOfMass.get()) {
    _localCenterOfMass = c->localPosition();
    _quaternionLocalCenterOfMass = c->localRotation();
  }
  globalPos = transform().position();
  for (auto* p : carParts) p->InitVehilce();
  // WaitCar holds back SetPosVehicle until this is set; moved earlier, the vehicle would have its
  // parked place recorded as the rest pose.
  _bCheckReadyDone = true;
}

// ------------------------------------------------------------------------------------- seating

Task CarControl::WaitCar() {
  while (!Pcm() || !Pcm()->bPlayerCreated) co_await NextFrame();
  // In this mode the ride starts from the manager's hook, so the zone that would call Go is
  // switched off.
  if (auto* t = triggerCheckPlayer.get()) t->gameObject()->SetActive(false);
  // The _reNewPlayer task started here waits for _bParked, which SetPosVehicle sets further down.
  ReNewPlayer();
  while (!_bCheckReadyDone) co_await NextFrame();
  SetPosVehicle();
  while (!PlayScreenShown()) co_await NextFrame();
  if (!BadLogic::bShowVehicle)
    if (auto* pcm = Pcm()) pcm->ShowBar(true);
}

// Without a GUI or a play screen the answer is yes, so the tasks that wait on it do not hang
// there.
bool CarControl::PlayScreenShown() {
  auto* g = GUIManager::Instance;
  GameObject* play = g ? g->uiPlay.get() : nullptr;
  return !play || play->activeInHierarchy();
}

void CarControl::ReNewPlayer() {
  // The pieces share the ragdoll's layer while it is seated; IEChanLayer moves them to VehicleHurt
  // after a break, and ResetPart does so on a reset.
  for (auto* p : carParts) p->ChangeLayer(Layers::RagdollPart);
  if (SeatPlayer()) StartTask(_reNewPlayer());
}

// Chooses the seat with two fallbacks: without a preview or without seats in it, posPlayer's own
// place is kept, and a stored index outside the list becomes 0. With 3 seats a stored 2 gives the
// last one and a stored 3 the first.
bool CarControl::SeatPlayer() {
  Vec3 seat = posPlayer ? posPlayer->localPosition() : Vec3::zero();
  if (const Template* preview = Content::TryLoad("Vehicles/" + PathName() + "P")) {
    std::vector<Vec3> seats = VehiclePreview::SeatPositions(*preview);
    // idVehicle counts from 1, the stored key from 0.
    int chosen = TaskUtil::GetInt(StoreKeys::VehicleCurrentPos(idVehicle - 1), 0);
    if (chosen < 0 || chosen >= static_cast<int>(seats.size())) chosen = 0;
    if (!seats.empty()) seat = seats[static_cast<size_t>(chosen)];
    seatIndex = seats.empty() ? 0 : chosen;
  }
  if (Transform* s = posPlayer.get()) s->SetLocalPosition(seat);
  PlayerMovement* pm = Ragdoll();
  if (!pm) return false;
  pm->transform().SetParent(&transform(), true);
  // Placed by world position, so it is right whatever posPlayer's own parent is.
  if (Transform* s = posPlayer.get()) pm->transform().SetPosition(s->position());
  if (auto* a = pm->animator.get(); a && a->layerCount() > 1) a->SetLayerWeight(1, 1);
  return true;
}

Task CarControl::_reNewPlayer() {
  // Counted in real time, so slow motion does not stretch the wait.
  co_await WaitRealSeconds(0.5f);
  auto* pcm = Pcm();
  if (!pcm) co_return;
  // A ragdoll that is already broken is replaced instead of reused, and this task ends without
  // showing the bar for it.
  if (pcm->playerMovement && pcm->playerMovement->bBreaked) {
    pcm->ShowBar(false);
    pcm->DestroyPlayer();
    pcm->CreatePlay(LevelData::CurSkin(), 1);
    co_return;
  }
  // The bar waits until the vehicle stands beside the pusher again (a strike before that would
  // start the ride from the wrong place or with pieces still being put back) and the strike
  // control is there to stop it (not during the intro).
  while (!_bParked || !PlayScreenShown()) co_await NextFrame();
  if (!BadLogic::bShowVehicle) pcm->ShowBar(true);
}

// Remembers the present place as the ride's start, then moves the vehicle to the manager's
// posVehicle in x, keeping y and putting z to 0. It must be called while the vehicle stands at its
// rest pose: called twice in a row, it would remember the parked place as the start.
void CarControl::SetPosVehicle() {
  Vec3 p = transform().position();
  _posStartBreakCar = {p.x, p.y};
  auto* pcm = Pcm();
  float x = pcm && pcm->posVehicle ? pcm->posVehicle->position().x : p.x;
  transform().SetPosition({x, p.y, 0});
  _bParked = true;
}

void CarControl::GetLatePosPlayer() {
  if (PlayerMovement* pm = Ragdoll()) _latePosPlayer = pm->transform().position();
}

// Puts the ragdoll back where GetLatePosPlayer last found it, so that call has to come first.
void CarControl::DontCreatePlayer() {
  if (PlayerMovement* pm = Ragdoll()) pm->transform().SetPosition(_latePosPlayer);
}

// ------------------------------------------------------------------------------------- the ride

void CarControl::OnStartModeCarBreak() {
  // The callback is set once, at the first ride; later rides reuse it, and the flags in
  // OnTriggerVehilce sort out repeats.
  if (_triggerVehicle && !_bTriggerAdded) {
    _triggerVehicle->onTriggerVehicle = [this] { OnTriggerVehilce(); };
    _bTriggerAdded = true;
  }
  // ResetVehicle sets this lock so that the break zone is ignored between a reset and the next
  // ride.
  _bLock = false;
  _bParked = false;
  if (auto* cam = CameraControl::Instance) {
    cam->RemoveAllTarget();
    cam->AddVehicle(&transform());
    cam->fSmoothness = 1;
    cam->bFixedUpdate = true;
    cam->bLock = false;
    cam->bSmoothness = true;
    cam->VehicleMode(true, {_posStartBreakCar.x, _posStartBreakCar.y, 0}, nullptr);
  }
  if (auto* pcm = Pcm()) pcm->OnCarBreakHuman = [self = ref<CarControl>()] {
      if (auto* c = self.get()) c->OnCarBreakHuman();
    };
  // Back from the parked place to the start that SetPosVehicle remembered, before Go frees the
  // body.
  transform().SetPosition({_posStartBreakCar.x, _posStartBreakCar.y, 0});
  Go();
}

// IeOnTriggerVehilce polls this flag each frame; together with the pusher's bConnectVehicle it
// ends the slowed approach.
void CarControl::OnCarBreakHuman() { _bOnCarBreakHuman = true; }

// BreakCar rides start at once; in other modes the ragdoll is told first and EcheckGo then waits
// for bIdleCar.
void CarControl::Go() {
  if (_modePlay == ModePlay::BreakCar) {
    StartTask(ModeBreakCar());
  } else {
    if (PlayerMovement* pm = Ragdoll()) pm->CallCar();
    StartTask(EcheckGo());
  }
}

void CarControl::StartMotors() {
  for (auto& w : wheels)
    if (HingeJoint* h = w.get()) {
      // Copied, changed and written back whole, so the motor's other settings stay as they are.
      JointMotor m = h->motor;
      m.targetVelocity = targetVelocity;
      m.force = force;
      h->motor = m;
      // Limits would keep the wheel from turning right round.
      h->useLimits = false;
      h->useMotor = true;
    }
  VehicleEvent("ride");
}

Task CarControl::ModeBreakCar() {
  _bMuteSound = LevelData::MuteSound();
  MuteEngine();
  if (rg) rg->isKinematic = false;
  for (auto* p : carParts) p->Go();
  // The body and its pieces are free by the end of this frame, before the motors begin to pull on
  // them.
  co_await EndOfFrame();
  StartMotors();
  co_await WaitSeconds(1);
  // From here Update applies the speed rule and the engine sound; for the first second the motors
  // drive without either.
  _bGo = true;
  bStopAds = false;
}

// Like ModeBreakCar, but it waits for the manager's bIdleCar first and does not read the mute
// setting again.
Task CarControl::EcheckGo() {
  while (!Pcm() || !Pcm()->bIdleCar) co_await NextFrame();
  if (rg) rg->isKinematic = false;
  for (auto* p : carParts) p->Go();
  co_await EndOfFrame();
  StartMotors();
  co_await WaitSeconds(1);
  _bGo = true;
  bStopAds = false;
}

void CarControl::_Update(bool) {
  if (bStopAds) return;
  AudioSource* a = ads.get();
  if (!a) return;
  if (!a->isPlaying()) a->Play();
  // From 0, where ResetVehicle leaves it, the volume takes two frames to reach 1.
  if (volume < 1) volume += 0.5f;
  a->SetVolume(volume);
  // The engine rises with the vehicle's speed up to the pitch it keeps at full speed.
  float speed = rg ? rg->velocity().magnitude() : 0;
  // A maxSpeed of zero or less counts as full speed, which avoids dividing by it.
  float rise = maxSpeed > 0 ? std::min(speed / maxSpeed, 1.f) : 1.f;
  // With _pitchMin 1 and normal time the pitch runs from 1.4 at rest to 2 at maxSpeed; at a time
  // scale of 0.2 its top falls to 1.2.
  a->SetPitch((_pitchMin + Time::timeScale) * (0.7f + 0.3f * rise));
}

void CarControl::KeepSeated() {
  PlayerMovement* pm = Ragdoll();
  // Once the ragdoll no longer hangs directly under this vehicle, its animation is left alone.
  if (!pm || pm->transform().parent() != &transform()) return;
  // Switching the ragdoll's animation on again (an intro, a reset) starts it from its default
  // weights: while it rides, its seated layer stays on.
  if (auto* a = pm->animator.get(); a && a->layerCount() > 1 && a->GetLayerWeight(1) < 1) a->SetLayerWeight(1, 1);
}

void CarControl::Update() {
  // Comes before the _bGo test because the ragdoll also sits here while the vehicle is parked.
  KeepSeated();
  if (!_bGo || !rg) return;
  _Update(true);
  Vec3 w = rg->angularVelocity();
  // Only spin about z is kept, so the vehicle does not tip out of the plane of play.
  rg->SetAngularVelocity({w.x, w.y, 0});
  Vec3 v = rg->velocity();
  Vec3 nv = DriveVelocity(v, maxSpeed);
  if (nv != v) rg->SetVelocity(nv);
}

// ------------------------------------------------------------------------------------- the break point

void CarControl::OnTriggerVehilce() {
  // One pass through the zone counts per ride; ResetVehicle clears _bCarBreaked for the next.
  if (_bCarBreaked || _bLock) return;
  _timerStop = 0;
  _bCarBreaked = true;
  // Stops Update from driving, since IeOnTriggerVehilce sets the speed itself near the break
  // point.
  _bGo = false;
  // The remembered start stands in when the manager has no break point.
  Vec2 p = _posStartBreakCar;
  if (auto* pcm = Pcm(); pcm && pcm->posBreakCar) p = pcm->posBreakCar->position().xy();
  StartTask(IeOnTriggerVehilce(p));
}

Task CarControl::IeOnTriggerVehilce(Vec2 p) {
  while (posBreakCar && std::fabs(p.x - posBreakCar->position().x) > 2) co_await NextFrame();
  // Reached once posBreakCar is within 2 units of the point in x, or at once when there is no
  // posBreakCar.
  CarSlow(true, 0.2f);
  if (PlayerSimulator* ps = Pusher()) {
    ps->OnDectVehicle(true);
    if (auto* a = ps->animator.get()) {
      a->SetFloat(FSpeed, (Pcm() ? Pcm()->ratio : 1.f) + 0.5f);
      a->SetInteger(Attack, 2);
    }
  }
  while (true) {
    // Looked up again each frame, as the pusher may go away during the wait. Its animator is
    // stepped by unscaled time, so this step does not shrink with the slow motion.
    PlayerSimulator* ps = Pusher();
    if (ps)
      if (auto* a = ps->animator.get()) a->Update(Time::unscaledDeltaTime);
    if (rg) {
      Vec3 v = rg->velocity();
      float m = v.magnitude();
      // Holds half of maxSpeed along the present heading, 20 with the 40 set in Start. A standing
      // body has no heading and is left as it is, which avoids dividing by zero.
      if (m > 0) rg->SetVelocity(v / m * (maxSpeed * 0.5f));
      rg->SetAngularVelocity(Vec3::zero());
    }
    // Without a pusher nothing can strike: the ride counts as struck at once.
    if (!ps || (_bOnCarBreakHuman && ps->bConnectVehicle)) break;
    co_await NextFrame();
  }
  CarSlow(true, 1);
  auto* pcm = Pcm();
  auto* cam = CameraControl::Instance;
  // The manager's flag picks the outcome: a loss freezes the vehicle and goes to CarLose, anything
  // else breaks it through Stop.
  if (pcm && pcm->bCarBreakLose) {
    bStopAds = true;
    StopEngine();
    if (cam) {
      cam->RemoveAllTarget();
      cam->VehicleMode(false, Vec3::zero(), PusherRoot());
    }
    // Held until CarLose frees it after 0.05 seconds and keeps its speed at zero from then on.
    if (rg) rg->isKinematic = true;
    if (PlayerSimulator* ps = Pusher()) ps->AddForceLose();
    if (auto* s = SoundScript::Instance) s->_playClipBreakVehicle();
    VehicleEvent("lost");
    StartTask(CarLose());
  } else {
    if (unblockFan) unblockFan();
    if (auto* s = SoundScript::Instance) s->PlayImpact();
    if (pcm) pcm->CallAddFroceCar(5, {-2, 1.5f});
    VehicleEvent("break");
    StartTask(IEChanLayer());
    // Stop also starts IeStop, which later loosens the unmarked pieces and switches the object
    // off.
    Stop();
    if (cam) {
      cam->RemoveAllTarget();
      cam->VehicleMode(false, Vec3::zero(), RagdollRoot());
    }
    StartTask(CarBreakDone());
  }
}

// For the first quarter second after the break the pieces keep the layer given to them in
// ReNewPlayer.
Task CarControl::IEChanLayer() {
  co_await WaitRealSeconds(0.25f);
  for (auto* p : carParts) p->ChangeLayer(Layers::VehicleHurt);
}

Task CarControl::CarBreakDone() {
  // Real time, because IeStop slows the game during this wait.
  co_await WaitRealSeconds(1);
  if (PlayerSimulator* ps = Pusher())
    if (auto* a = ps->animator.get()) {
      a->SetEnabled(true);
      a->SetInteger(Attack, 3);
    }
}

Task CarControl::CarLose() {
  co_await WaitSeconds(0.05f);
  CarSlow(true, 0.2f);
  if (rg) rg->isKinematic = false;
  while (true) {
    if (rg) {
      rg->SetVelocity(Vec3::zero());
      rg->SetAngularVelocity(Vec3::zero());
    }
    // Counts from the 0 set in OnTriggerVehilce, in unscaled time, so the hold lasts about 3 real
    // seconds.
    _timerStop += Time::unscaledDeltaTime;
    if (_timerStop > 3) break;
    co_await NextFrame();
  }
  if (auto* a = animator.get()) a->SetEnabled(false);
  // A loss ends the game here; unlike after a stop, the vehicle stays whole and active.
  if (auto* g = GUIManager::Instance) g->OnEndGame();
}

// ------------------------------------------------------------------------------------- stop and break

void CarControl::Stop() {
  // Several pieces may report a hit close together; the first stops the vehicle and the others
  // return here.
  if (_bStop) return;
  _bStop = true;
  StopEngine();
  bStopAds = true;
  if (auto* s = SoundScript::Instance) s->_playClipBreakVehicle();
  if (auto* e = EffectManager::Instance)
    e->PlayerParSteam(centerOfMass ? centerOfMass->position() : transform().position());
  // In BreakCar mode IeOnTriggerVehilce has already set the time scale and sent its own event.
  if (_modePlay == ModePlay::Normal) {
    CarSlow(true, 1);
    VehicleEvent("stop");
  }
  if (auto* cam = CameraControl::Instance) cam->ShakeCamera();
  if (auto* pcm = Pcm()) pcm->bCarHit = true;
  if (rg) rg->isKinematic = true;
  if (auto* a = animator.get()) {
    // Put back to its initial state first, so that the trigger plays the break from a known pose.
    a->Rebind();
    a->SetEnabled(true);
    a->SetTrigger(Property);
  }
  StartTask(IeStop());
}

Task CarControl::IeStop() {
  co_await WaitSeconds(0.05f);
  CarSlow(true, 0.2f);
  if (rg) rg->isKinematic = false;
  // The body is held in place each frame while the break animation is on. The clock is unscaled:
  // in game time at a scale of 0.2 the 3 seconds would take 15.
  while (true) {
    if (rg) {
      rg->SetVelocity(Vec3::zero());
      rg->SetAngularVelocity(Vec3::zero());
    }
    _timerStop += Time::unscaledDeltaTime;
    if (_timerStop > 3) break;
    co_await NextFrame();
  }
  if (auto* a = animator.get()) a->SetEnabled(false);
  // Marked pieces are left to Break. The others must come loose before the object is switched off,
  // or they would go inactive with it.
  for (auto* p : carParts)
    if (!p->bBreak) p->BreakNomral();
  gameObject()->SetActive(false);
  // Follows the switch-off with no wait between, so normal time returns although the object is
  // already inactive.
  CarSlow(false, 1);
}

void CarControl::Break() {
  auto* pcm = Pcm();
  // A lost ride leaves the vehicle whole.
  if (pcm && pcm->bCarBreakLose) return;
  for (auto* p : carParts)
    if (p->bBreak) p->Break();
}

// Ends a normal ride when carGround reports its contact. Since it needs _bGo, contacts while
// parked or in a ride's first second do not count. Unlike Stop it uses no slow motion, camera
// shake or break sound.
void CarControl::StopGround() {
  if (_modePlay == ModePlay::BreakCar || _bStop || !_bGo) return;
  _bGo = false;
  _bStop = true;
  StopEngine();
  bStopAds = true;
  if (auto* e = EffectManager::Instance)
    e->PlayerParSteam(centerOfMass ? centerOfMass->position() : transform().position());
  if (auto* pcm = Pcm()) pcm->bCarHit = true;
  if (rg) rg->isKinematic = true;
  if (auto* a = animator.get()) {
    a->Rebind();
    a->SetEnabled(true);
    a->SetTrigger(Property);
  }
  VehicleEvent("stop");
  StartTask(IeStopCar());
}

// Like IeStop, but with no short freeze at the start and no change of time scale.
Task CarControl::IeStopCar() {
  if (rg) rg->isKinematic = false;
  while (true) {
    if (rg) {
      rg->SetVelocity(Vec3::zero());
      rg->SetAngularVelocity(Vec3::zero());
    }
    _timerStop += Time::unscaledDeltaTime;
    if (_timerStop > 3) break;
    co_await NextFrame();
  }
  for (auto* p : carParts)
    if (!p->bBreak) p->BreakNomral();
  if (auto* a = animator.get()) a->SetEnabled(false);
  gameObject()->SetActive(false);
}

// ------------------------------------------------------------------------------------- reset

void CarControl::ResetVehicle() {
  // Comes first: a stop task still running would zero the speeds and switch the object off again
  // after the reset.
  StopAllTasks();
  _bMuteSound = LevelData::MuteSound();
  MuteEngine();
  _bLock = true;
  _bOnCarBreakHuman = _bCarBreaked = _bGo = _bStop = false;
  // Keeps _reNewPlayer from showing the bar until SetPosVehicle has parked the vehicle again.
  _bParked = false;
  _timerStop = 0;
  if (auto* a = animator.get()) a->SetEnabled(false);
  StopEngine();
  volume = 0;
  bStopAds = true;
  if (auto* a = ads.get()) a->SetPitch(_pitchMin);
  // ResetPart hangs the pieces under this transform and sets their local poses, so it has to be
  // back in place before them.
  if (Transform* c = centerOfMass.get()) {
    c->SetLocalRotation(_quaternionLocalCenterOfMass);
    c->SetLocalPosition(_localCenterOfMass);
  }
  // The stop tasks end by switching the object off, so it comes back on before the reset task
  // starts.
  gameObject()->SetActive(true);
  transform().SetLocalRotation(_localRo);
  transform().SetLocalPosition(localPos);
  if (rg) rg->isKinematic = true;
  for (auto* p : carParts) p->ResetPart(rg, centerOfMass.get());
  // Read again before IeResetVehicle, which decides by it whether to park beside the pusher.
  _modePlay = Pcm() ? Pcm()->modePlay : ModePlay::Normal;
  StartTask(IeResetVehicle());
  if (_modePlay == ModePlay::Normal)
    if (auto* t = triggerCheckPlayer.get()) t->ResetTrigger();
}

void CarControl::LookUpWheels() {
  size_t n = carParts.size();
  // Fills only empty wheel slots, from the hinges of the last two pieces: with 6 pieces slot 0
  // takes piece 4 and slot 1 piece 5.
  for (size_t i = 0; i < wheels.size() && i < 2 && n >= 2; ++i) {
    if (wheels[i].get()) continue;
    if (auto* h = carParts[n - 2 + i]->GetComponent<HingeJoint>()) wheels[i] = h->ref<HingeJoint>();
  }
}

Task CarControl::IeResetVehicle() {
  SlowReset();
  float t = 0;
  // The rest pose is written every frame for half a second of game time, with z at 0, while the
  // pieces return to theirs.
  while (t < 0.5f) {
    transform().SetLocalRotation(_localRo);
    transform().SetLocalPosition({localPos.x, localPos.y, 0});
    t += Time::deltaTime;
    co_await NextFrame();
  }
  co_await EndOfFrame();
  while (true) {
    LookUpWheels();
    // Only the first wheel is waited for, and a vehicle without wheel slots goes on at once.
    if (wheels.empty() || wheels[0].get()) break;
    co_await NextFrame();
  }
  if (_modePlay == ModePlay::BreakCar) {
    // The vehicle is at its rest pose now, which SetPosVehicle needs in order to remember the
    // right start.
    SetPosVehicle();
    SlowReset();
  }
}

FB_REGISTER_COMPONENT(CarControl) {
  t.Field("wheels", &CarControl::wheels);
  t.Field("triggerCheckPlayer", &CarControl::triggerCheckPlayer);
  t.Field("centerOfMass", &CarControl::centerOfMass);
  t.Field("animator", &CarControl::animator);
  t.Field("ads", &CarControl::ads);
  t.Field("targetVelocity", &CarControl::targetVelocity);
  t.Field("force", &CarControl::force);
  t.Field("posPlayer", &CarControl::posPlayer);
  t.Field("posBreakCar", &CarControl::posBreakCar);
  t.Field("idVehicle", &CarControl::idVehicle);
  t.Field("volume", &CarControl::volume);
  t.Field("_pitchMin", &CarControl::_pitchMin);
  t.Field("maxSpeed", &CarControl::maxSpeed);
  t.Operation("Break", &CarControl::Break);
  t.Operation("Go", &CarControl::Go);
  t.Operation("Stop", &CarControl::Stop);
  t.Operation("ResetVehicle", &CarControl::ResetVehicle);
}

