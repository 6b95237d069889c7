#pragma once
// The item bar: the black hole (0), the fan (1) and the ultimate attack (2). It owns the three
// buttons, switches them between the home-screen and playing looks, blocks and unblocks them for
// the attempt's phases, dispatches their use and steers the ragdoll with the on-screen joystick
// while the fan rides on it (every physics step, until the fuel runs out).
//
// The ultimate half (UIItemManagerUltimate.cpp) loads the ultimate character of the pusher's skin
// and runs the attack: five passes of close-in, a 5 s tap window with a ring gauge, one of five
// attack animations whose lunge lands the blow, and a retreat out of view.
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Registry.h"

namespace engine {
class Animator;
class AudioSource;
class Image;
class Joystick;
class TrailRenderer;
}  // namespace engine
class ButtonItem;
class FanItem;
class Until;
class WinControl;

class UIItemManager : public engine::Component {
 public:
  static inline UIItemManager* Instance = nullptr;

  // ---- the bar and the fan
  std::vector<ButtonItem*> btnItems;
  engine::Ref<engine::GameObject> rUI;
  std::vector<int> prices;
  engine::Ref<engine::GameObject> tDrag;
  engine::Ref<engine::Image> imgFill;
  float timerFly = 0;
  float maxTimeFly = 10;
  engine::Ref<FanItem> fanItem;
  engine::Ref<engine::GameObject> _simpleJoystick;
  engine::Ref<engine::Transform> posHide, posAcitve;

  // ---- the ultimate
  std::vector<std::string> idPartUntilsim;
  int lateID = 999;
  engine::Ref<engine::Transform> posStart;
  Until* _until = nullptr;
  engine::Ref<FanItem> fanSim;
  engine::Ref<engine::TrailRenderer> trailUntil;
  engine::Vec3 trailOffset{0, -1.5f, 0};  // where the trail rides on the character
  std::vector<std::string> sprsAvatarSim;
  std::vector<engine::Ref<engine::Image>> imgsPreview;
  engine::Ref<WinControl> _winControl;
  engine::Ref<engine::GameObject> btnHome;
  engine::Ref<engine::GameObject> tUICinematic;
  int maxCount = 5;
  float minDistance = 8;
  float fSpeed = 20;
  float distanceAttack = 5;
  float timeUntil = 5;
  float timerUntil = 0;
  engine::Ref<engine::Image> imgFillAttack;
  engine::Ref<engine::Image> imgFillLock;
  // Optional presentation: the sound of a blow landing (on top of the kick and the bone break),
  // the burst drawn where it lands (its animator plays "Burst"), and one marker per pass, lit
  // once its attack is done.
  engine::Ref<engine::AudioSource> boom;
  engine::Ref<engine::Animator> blowFx;
  std::vector<engine::Ref<engine::GameObject>> pips;

  // ---- the bar
  void PlayMode(bool b);
  void BlockUseHole(bool b);
  void BlockUseFan(bool b);
  void BlockUseUntil(bool b);
  void Use(int id);
  void TargetDone();
  void OnBreakHead(int id);

  // ---- the ultimate
  void ChangeUI(int id);
  void CallUntilAttack();
  void CanAttack();
  void AttackDone();
  void EndUntil();

  // State, for tests and tools.
  bool bModeFly() const { return _bModeFly; }
  bool bHeaded() const { return _bHeaded; }
  bool bInit() const { return _bInit; }
  bool untilRunning() const { return _bUntilRunning; }
  bool bUntilAttack() const { return _bUntilAttack; }
  bool bAttackDone() const { return _bAttackDone; }
  int countAttack() const { return _countAttack; }
  int idAttack() const { return _idAttack; }
  // Where the ultimate character stands in its pass.
  enum class UntilPhase { Idle, Approach, Window, Attack, Lunge, Retreat };
  UntilPhase untilPhase() const { return _phase; }
  // One physics step of the fan's steering with the joystick's horizontal axis h (what
  // FixedUpdate does with the joystick's value).
  void StepFly(float h, float dt);
  // The fan steers with the stick's axis in this many steps each side.
  static constexpr int kAxisSteps = 15;
  float JoystickAxis() const;
  // The ultimate's attack control, as a run code's tap input names it.
  static constexpr int kTapUltimateAttack = 1;

  void Awake() override;
  void OnDestroy() override;
  void FixedUpdate() override;
  unsigned frameCalls() const override { return kFixedUpdate; }

 private:
  ButtonItem* Button(int i) const;
  void BlockUse(int i, bool b);
  void MoveJoystick(engine::Transform* to);
  void FuelCheck();
  void SetFill(float v);
  int AxisStep() const;
  // Starts the chosen attack of the tap window (the tap, its replay, or the window's end).
  void Attack();

  void StartUntil();
  void PlaceAhead();
  void TargetSimDone();
  void UntilAttack();
  void ReNewTarget();
  void EmitUntil(const char* action) const;
  void SetTrail(bool on);
  void ShowPips(int lit);
  engine::Task _MoveTarget(float speed);
  engine::Task _WaitAttack(float speed);
  engine::Task IeAttack(float speed);
  engine::Task _ChargeUntil();
  engine::Task _MoveLeft();
  // Moves the character by at most `step` toward p in the plane and turns it to face `look`.
  void MoveToward(engine::Vec2 p, float step, engine::Vec2 look);
  void Face(engine::Vec2 look);
  bool RagdollRoot(engine::Vec3& out) const;

  bool _bModeFly = false;
  bool _bHeaded = false;
  bool _bInit = false;
  engine::Joystick* _joystick = nullptr;
  int _recordedAxis = 0;  // the stick's last step the run code has
  int _replayAxis = 0;    // the step a replay steers with

  static constexpr float kBlowContactSeconds = 0.1f;  // real seconds the parts touch after a blow
  bool _bUntilRunning = false;
  bool _bUntilAttack = false;
  int _idAttack = 0;
  int _countAttack = 0;
  bool _bAttackDone = true;
  UntilPhase _phase = UntilPhase::Idle;
};

// Holds the object shown while the ultimate attack runs.
class WinControl : public engine::Component {
 public:
  engine::Ref<engine::GameObject> win;
  unsigned frameCalls() const override { return 0; }
};
