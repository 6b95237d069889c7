#pragma once
// The ragdoll as a whole: fourteen CollisionControl parts. It stands animated until the strike,
// then the parts turn physical and are pushed; in flight it switches the joint springs by posture
// (lying, rolling, falling, rising), caps the speed, asks for slow motion on violent spins,
// detects when the body has come to rest and ends the attempt with a 3-2-1 countdown.
#include <array>
#include <functional>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"

namespace engine {
class Animator;
}
class CollisionControl;
class DirectionAddForce;
class HitAnimConfig;
struct PartSpring;

class PlayerMovement : public engine::Component {
 public:
  static constexpr int kParts = 14;

  std::vector<CollisionControl*> collisionControls;
  std::vector<float> rgsMass;
  std::vector<float> rgsAngleDrag;
  float power = 0;
  DirectionAddForce* directionI = nullptr;
  bool _checking = false;
  bool bDamage = true;
  engine::Ref<engine::Animator> animator;
  engine::Ref<engine::GameObject> IKS;
  engine::Ref<HitAnimConfig> hitAnimConfig;
  bool bBreaked = false;
  std::function<void(int)> _cbFly;
  float animationTime = 1;
  float maxSpeed = 70;
  float timer = 3;
  std::array<bool, kParts> mouteSounds{};
  bool bAddForceCar = false;
  bool bIdle = false;
  bool bWaitCar = false;

  static constexpr int Idle = engine::AnimatorStringToHash("idle");
  static constexpr int Dance = engine::AnimatorStringToHash("dance");

  void _Start();
  void _ADDFORCE(const std::vector<int>& listID, float ratioTemp, bool bSlowForced);
  void _AddForceCar(const std::vector<int>& listID, float ratioTemp, engine::Vec2 direction);
  void AddForceCar(int id, engine::Vec2 power);
  void CallCar();
  void ResetPlayer(std::function<void()> a);
  void OnAnimator(bool b);
  void DamageJoint(int id, bool b);
  void PartBreak(int id);
  void OnBreakBody(int id);
  void StartFlyMode(std::function<void(int)> cbFly);
  void FlyMode(float h, float v, float angle);
  void StartHole();
  void ToHole(engine::Vec3 pos, bool b);
  void OutCheck();
  bool bDectGround() const;
  // On the ground and its root slower than kStillSpeed: what a parked vehicle waits for.
  bool LiesStill() const;
  // Below this root speed the body counts as at rest (the rest countdown may start).
  static constexpr float kStillSpeed = 1.f;

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void Update() override;

  // Rest countdown state, for tests and tools.
  bool inCheck() const { return _bInCheck; }
  bool startChecking() const { return _bStartChecking; }
  bool playingFlight() const { return _bPlaying; }
  // True once the body left the world during this attempt and was held where it was.
  bool heldOutOfWorld() const { return _bOutOfWorld; }
  // A spin's slow motion was asked for less than a game second ago (no new one until then).
  bool slowZ() const { return _bSlowZ; }
  // How far past the level (the strike point and the map's background rectangles) the root may
  // go before it counts as out of the world: below, and sideways or above.
  static constexpr float kOutBelow = 60.f;
  static constexpr float kOutAround = 400.f;
  // Game seconds a flight may go on without coming to rest (the black hole's bonus stage and the
  // ultimate not counted) before the body is held where it is, so the countdown ends the attempt.
  static constexpr float kLongestFlight = 45.f;
  // True once this attempt's flight ran past kLongestFlight and the body was held.
  bool heldAfterLongFlight() const { return _bHeldLong; }
  void ApplySpringSet(const std::vector<PartSpring>& set);

 private:
  void AllKinematic(bool b);
  void StartCheck();
  void MarkWorldBounds();
  bool OutOfWorld(engine::Vec2 p) const;
  void HoldOutOfWorld();
  void StopParts();  // every part's velocity and spin to zero
  void Recheck();
  void SlowZ();
  void _randomAnim();
  void StrikeParts(const std::vector<int>& listID);
  engine::Task delay__AddForceAtPosition(float x, float y, bool slow);
  engine::Task IeStartCheck();
  engine::Task IeToIdle();
  engine::Task WaitCar();
  engine::Task _ResetPlayer(std::function<void()> a);

  float _ratio = 0;
  bool _bRollDown = false;
  float _timerDown = 0;
  bool _bFlyingDown = false;
  float _timerFlyDown = 0;
  float _timerAnimDown = 0;
  bool _bDownFlip = false;
  bool _bFlyingUp = false;
  float _timerFlyUp = 0;
  float _timerAnimUp = 0;
  bool _bUpFlip = false;
  bool _bSlowZ = false;
  bool _bPlaying = false;
  bool _bStartChecking = false;
  bool _bInCheck = false;
  engine::Vec2 _posCheck;
  float _fDistanceCheck = 1;
  bool _bSlowForce = false;
  bool _firstActive = false;
  bool _bOutOfWorld = false;
  bool _bHeldLong = false;
  float _flightTime = 0;
  engine::Vec2 _worldMin;
  engine::Vec2 _worldMax;
};
