#pragma once
// The attempt controller of the game scene: creates the pusher and the ragdoll, runs the power
// bar, turns the tap into a quantised strike power, applies the strike once, resets the scene
// between attempts and offers the hooks through which vehicles, items and skins act on the
// characters.
#include <functional>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "game/flow/ModePlay.h"
#include "game/ragdoll/IDPartDamage.h"
#include "game/ragdoll/PoseType.h"

class SkinContainer;
class Cinematic;
class NewBar;
class AttackPusher;
class PlayerAngle;
class PlayerSimulator;
class PlayerMovement;
class VehicleManager;
class GunManager;

class PlayerControlManager : public engine::Component {
 public:
  static inline PlayerControlManager* Instance = nullptr;

  ModePlay modePlay = ModePlay::Normal;
  BreakCar modeBreakCar = BreakCar::Normal;
  engine::Ref<SkinContainer> skinContainer;
  engine::Ref<VehicleManager> vehicleManager;
  engine::Ref<GunManager> gunManager;
  engine::Ref<Cinematic> cinematic;
  engine::Ref<NewBar> newBar;
  engine::Ref<engine::GameObject> posBar;
  engine::Ref<engine::Transform> tPosBar;
  engine::Ref<AttackPusher> attackPusher;
  engine::Ref<PlayerAngle> playerAngle;
  PlayerSimulator* playerSimulator = nullptr;
  PlayerMovement* playerMovement = nullptr;
  int idPlayer = 0;
  int idSim = 0;
  std::vector<engine::Ref<engine::Transform>> posSim;
  std::vector<engine::Ref<engine::Transform>> posPlayer;
  std::vector<PoseType> poSe;
  std::vector<IDPartDamage> listIDPartDamages;
  float durationClick = 1;
  float ratio = 0;
  bool bPusherLose = false;
  bool bCarBreakLose = false;
  bool bUntilSim = false;
  bool bHole = false;
  int countCancel = 0;
  bool bSkipCinematic = false;
  bool bPlayerCreated = false;
  engine::Ref<engine::GameObject> lineVs;
  engine::Ref<engine::GameObject> btnPoseSim;
  engine::Ref<engine::GameObject> triggerVehicle;
  engine::Ref<engine::GameObject> windZoneCar;
  engine::Ref<engine::Transform> posVehicle;
  engine::Ref<engine::Transform> posBreakCar;
  bool bIdleCar = false;
  bool bCarHit = false;
  std::function<void()> OnStartModeCarBreak;
  std::function<void()> CarBreakRenewPlayer;
  std::function<void()> OnCarBreakHuman;
  // Blocks the hole, fan and ultimate items for the rest of the attempt's phase: filled by the
  // item bar.
  static inline std::function<void()> blockItems;

  // Per-level play modes, filled by the maps when they exist; the current level's entry is read
  // by LoadNewMode (an absent table reads Normal).
  static inline std::function<ModePlay(int)> modePlayOfLevel;
  static inline std::function<BreakCar(int)> modeBreakCarOfLevel;

  static constexpr int Attack = engine::AnimatorStringToHash("Attack");

  void OnStartPress();
  // The bar swings at the speed of the player's bar setting (a replay: the speed its code gives);
  // a change of the setting takes effect on a bar that is swinging now.
  void SyncBarSpeed();
  bool barSlow() const { return _barSlow; }
  void OnFinishPress();
  // The strike with the bar read at barRatio (the tap's reading, or a replay's power). False
  // when the bar was not swinging.
  bool Strike(float barRatio);
  void ShowBar(bool b);
  void ResetBar();
  void ResetScene();
  void ResetDone();
  void LoadNewMode();
  void CallAdForce(int id);
  void CallAddFroceCar(int id, engine::Vec2 dir);
  void CreatePlay(int id, int idPos);
  void DestroyPlayer();
  void CreateSim(int id);
  void DestroySim(int id);
  void Flip(bool b);
  void PoseSimMode(bool b);
  // The home screen's skin buttons beside the characters where they wait: the strike markers, or
  // over the parked vehicle for a seated ragdoll.
  void PlaceSkinButtons();
  void SetWinZone(bool b, engine::Vec3 pos);
  void CheckPlayerParent();
  void Outcheck();
  void ToHole(bool bVideo);
  void ContinueHole(bool b);
  void FixOnSkip();
  void PowerTest(float a);

  // The quantisation of a raw bar value into the five strike powers (inclusive upper bounds).
  struct Power {
    float ratio;
    bool pusherLose;
    bool carBreakLose;
  };
  static Power Quantise(float r);
  // Real time of the current attempt's strike (negative before it).
  double strikeRealTime() const { return _strikeRealTime; }

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  unsigned frameCalls() const override { return 0; }

 private:
  void ApplyQuantised(float r);
  void ApplyBarSpeed();
  // Hands the weapon mount the current pusher's arm rig.
  void GiveGunMount();
  void SetSimAttack(int v);
  void SetSimSpeed(float v);
  engine::Task WaitRenewPlayer();
  engine::Task EnsureHitBack();
  static constexpr float kHitBackSeconds = 4.f;
  bool _bAddForceed = false;
  bool _bFlipPlayer = false;
  bool _bSlowStrike = false;
  bool _barSlow = false;
  double _strikeRealTime = -1;
};
