#pragma once
// One vehicle: a jointed body with breakable pieces, motor-driven wheels, an engine sound and a
// "break" animation. In a vehicle level the ragdoll rides it: released by the power bar, it drives
// at the pusher, time slows at the break point and the strike either breaks it (its marked pieces
// home in on the flung ragdoll) or loses the ride. In a normal level it waits as a hazard: once
// the flying ragdoll has entered its zone and lies still, it drives into it, stops and breaks.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Object.h"
#include "game/flow/ModePlay.h"

namespace engine {
class Rigidbody;
class HingeJoint;
class Animator;
class AudioSource;
}  // namespace engine
class CarPart;
class CarGround;
class WheelGround;
class TriggerCheckPlayer;
class CarTriggerVehicle;

class CarControl : public engine::Component {
 public:
  engine::Rigidbody* rg = nullptr;
  std::vector<engine::Ref<engine::HingeJoint>> wheels;
  engine::Ref<TriggerCheckPlayer> triggerCheckPlayer;
  bool _bGo = false;
  bool _bStop = false;
  engine::Ref<engine::Transform> centerOfMass;
  engine::Ref<engine::Animator> animator;
  std::vector<CarPart*> carParts;
  engine::Ref<engine::AudioSource> ads;
  CarGround* carGround = nullptr;
  float targetVelocity = -2000;
  float force = 1000000;
  engine::Ref<engine::Transform> posPlayer;
  engine::Ref<engine::Transform> posBreakCar;
  int idVehicle = 1;
  int seatIndex = 0;  // the seat the ragdoll was last put on (an index of the seat preview's seats)
  bool bStopAds = true;
  float volume = 0;
  float _pitchMin = 1;
  float maxSpeed = 50;
  engine::Quat _localRo;
  engine::Vec3 localPos;
  engine::Vec3 globalPos;

  static constexpr int Attack = engine::AnimatorStringToHash("Attack");
  static constexpr int FSpeed = engine::AnimatorStringToHash("fSpeed");
  static constexpr int Property = engine::AnimatorStringToHash("break");

  // Filled by the item bar: lets the fan item be used again once the strike broke the vehicle.
  static inline std::function<void()> unblockFan;

  void Go();
  void Stop();
  void StopGround();
  void Break();
  void ResetVehicle();
  void RemoveAction();
  void GetLatePosPlayer();
  void DontCreatePlayer();
  // The ragdoll on this vehicle's stored seat, seated and riding along (false: no ragdoll).
  bool SeatPlayer();

  // The pieces' stop callback: a piece struck the ragdoll; only a parked vehicle stops for it.
  void PartStopCar();
  // The template name of this vehicle ("Vehicles/" + it, and + "P" for its seat preview): the
  // vehicle list's entry idVehicle - 1, else the template the vehicle was made from.
  std::string PathName() const;

  // State views.
  bool settled() const { return _bCheckReadyDone; }
  bool locked() const { return _bLock; }
  bool carBreaked() const { return _bCarBreaked; }
  bool carBreakHuman() const { return _bOnCarBreakHuman; }
  bool parked() const { return _bParked; }
  bool stopped() const { return _bStop; }
  float timerStop() const { return _timerStop; }
  ModePlay modePlay() const { return _modePlay; }
  engine::Vec2 posStartBreakCar() const { return _posStartBreakCar; }
  WheelGround* wheelGround(int i) const { return _wheelGrounds[static_cast<size_t>(i)]; }
  // One driving step's speed rule: the velocity after it (v unchanged below 2).
  static engine::Vec3 DriveVelocity(engine::Vec3 v, float maxSpeed);
  // The settle rule: the speed at or below which the vehicle counts as settled, or a negative
  // value while it should keep waiting (a wheel off the ground for at most 1 game second).
  static float SettleThreshold(bool bothWheelsGrounded, float offGroundTimer);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  unsigned frameCalls() const override { return kUpdate; }

 private:
  void OnStartModeCarBreak();
  void ReNewPlayer();
  void OnCarBreakHuman();
  void OnTriggerVehilce();
  void SetPosVehicle();
  void _Update(bool b);
  void KeepSeated();
  // The play screen (with the strike control) is showing.
  static bool PlayScreenShown();
  void MuteEngine();
  void StopEngine();
  void StartMotors();
  void LookUpWheels();
  engine::Task WaitCar();
  engine::Task _CheckStart();
  engine::Task _reNewPlayer();
  engine::Task ModeBreakCar();
  engine::Task EcheckGo();
  engine::Task IeOnTriggerVehilce(engine::Vec2 p);
  engine::Task IEChanLayer();
  engine::Task CarBreakDone();
  engine::Task CarLose();
  engine::Task IeStop();
  engine::Task IeStopCar();
  engine::Task IeResetVehicle();

  engine::Vec3 _localCenterOfMass;
  engine::Quat _quaternionLocalCenterOfMass;
  ModePlay _modePlay = ModePlay::Normal;
  bool _bMuteSound = false;
  bool _bLock = false;
  engine::Vec3 _latePosPlayer;
  engine::Vec2 _posStartBreakCar;
  bool _bTriggerAdded = false;
  bool _bOnCarBreakHuman = false;
  bool _bCarBreaked = false;
  float _timerStop = 0;
  bool _bCheckReadyDone = false;
  bool _bParked = false;
  std::array<WheelGround*, 2> _wheelGrounds{};
  CarTriggerVehicle* _triggerVehicle = nullptr;
  int _resetActionId = 0;
  bool _bHooks = false;
};
