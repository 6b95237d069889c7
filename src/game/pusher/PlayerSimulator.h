#pragma once
// The pusher: the stick figure that strikes. It stands animated in one of five poses, plays its
// strike when the bar is stopped and hands the strike to the attempt controller at the contact
// frame. Knocked over, its parts turn physical. Also runs as a looping pose preview.
#include <array>
#include <functional>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "game/flow/ModePlay.h"
#include "game/pusher/PoseStart.h"

namespace engine {
class Animator;
}
class SimPart;

class PlayerSimulator : public engine::Component {
 public:
  engine::Ref<engine::Animator> animator;
  std::vector<SimPart*> simParts;
  PoseStart poseStart = PoseStart::KickA;
  bool bPreview = false;
  engine::Ref<engine::GameObject> iks;
  std::vector<int> _listIDForce{0, 1, 2, 3, 4, 5, 6, 7};
  bool bConnectVehicle = false;

  static constexpr int AttackHash = engine::AnimatorStringToHash("Attack");
  static constexpr int FSpeed = engine::AnimatorStringToHash("fSpeed");
  static constexpr int IdleGun = engine::AnimatorStringToHash("idlegun");

  // Filled by the weapon mount (GunManager): turn the gun on the ragdoll and fire, then call the
  // completion after the last volley.
  static inline std::function<void(std::function<void()>)> activeGun;
  // Unblocks the hole and ultimate items once the vehicle run's strike has done its work: filled
  // by the item bar.
  static inline std::function<void()> unblockItems;

  void SetPoseStart(PoseStart pose, bool b);
  void ShowPreview();
  void ShowPreview(bool b);
  void SimPreview(bool b);
  void ResetSim();
  void ReadyLose();
  void OnDectVehicle(bool b);
  void AddForceLose();
  void AdForce();
  void AddForceCar();
  void DamagePart(float ratio);
  void CollisionPlayer();
  void ConnectVehicle();

  ModePlay modePlay() const { return _modePlay; }
  bool attackedByPlayer() const { return _bAttackByPlayer; }

  void Awake() override;
  void Start() override;
  void Update() override;
  unsigned frameCalls() const override { return kUpdate; }

 private:
  void _Start();
  void Sync();
  void Replay();
  void _ShowPreview();
  void _AddForcce();
  void _SimPreview();
  void _CollisionPlayer();
  void Lose();
  void ActiveItemNormal();
  void OnAnimation(bool b);

  ModePlay _modePlay = ModePlay::Normal;
  BreakCar _modeBreakCar = BreakCar::Normal;
  bool _bAttackByPlayer = false;
  bool _bAddForce = false;
  bool _started = false;
};
