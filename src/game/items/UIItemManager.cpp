// The item bar and the fan's steering. The ultimate attack is in UIItemManagerUltimate.cpp.
#include "game/items/UIItemManager.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/render/Lines.h"
#include "engine/ui/Widgets.h"
#include "game/collections/SkinContainer.h"
#include "game/flow/BadLogic.h"
#include "game/flow/LevelBonusManager.h"
#include "game/flow/PlayerControlManager.h"
#include "game/flow/RunRecorder.h"
#include "game/items/ButtonItem.h"
#include "game/items/FanItem.h"
#include "game/pusher/PlayerSimulator.h"
#include "game/ragdoll/CollisionControl.h"
#include "game/ragdoll/PlayerMovement.h"
#include "game/screens/GUIManager.h"
#include "game/vehicles/CarControl.h"

using namespace engine;

namespace {
void Show(Ref<GameObject>& r, bool b) {
  if (auto* g = r.get()) g->SetActive(b);
}
PlayerMovement* Ragdoll() {
  auto* pcm = PlayerControlManager::Instance;
  return pcm ? pcm->playerMovement : nullptr;
}
}  // namespace

// ------------------------------------------------------------------------------------- set-up

void UIItemManager::Awake() {
  // The first bar to wake becomes Instance, and only that one installs the hooks. They are static
  // and outlive a single bar, so each looks Instance up when called instead of capturing this.
  if (!Instance) Instance = this;
  if (Instance == this) {
    // The phases of the attempt reach the bar through these hooks.
    GUIManager::ItemPlayMode = [](bool b) {
      if (Instance) Instance->PlayMode(b);
    };
    PlayerControlManager::blockItems = [] {
      if (!Instance) return;
      Instance->BlockUseFan(true);
      Instance->BlockUseHole(true);
      Instance->BlockUseUntil(true);
    };
    // The hole and the ultimate come back here, while the fan stays blocked until CarControl's own
    // hook below releases it.
    PlayerSimulator::unblockItems = [] {
      if (!Instance) return;
      Instance->BlockUseHole(false);
      Instance->BlockUseUntil(false);
    };
    CarControl::unblockFan = [] {
      if (Instance) Instance->BlockUseFan(false);
    };
    // Frees the fan and the ultimate but not the hole, which keeps whatever state it had.
    LevelBonusManager::UnblockItems = [] {
      if (!Instance) return;
      Instance->BlockUseFan(false);
      Instance->BlockUseUntil(false);
    };
    SkinContainer::onChangeSimSkin = [](int id) {
      if (Instance) Instance->ChangeUI(id);
    };
    // A replay uses the items, steers the fan and taps the ultimate's attack at the original's
    // frames.
    RunReplay::SetInputHandler(RunInput::Kind::Item, [](int id) {
      // Goes through the button rather than straight to Use, so the owned count drops as it did in
      // play.
      if (Instance)
        if (ButtonItem* b = Instance->Button(id)) b->UseReplayed();
    });
    RunReplay::SetInputHandler(RunInput::Kind::Joystick, [](int v) {
      if (Instance) Instance->_replayAxis = v;
    });
    RunReplay::SetInputHandler(RunInput::Kind::Tap, [](int tap) {
      // Calls Attack directly because CallUntilAttack returns at once while a replay is active.
      if (Instance && tap == kTapUltimateAttack) Instance->Attack();
    });
  }
  // Shown once and hidden: their animators are set up now rather than at their first use in flight.
  for (auto* f : {fanItem.get(), fanSim.get()})
    if (f) {
      f->gameObject()->SetActive(true);
      f->gameObject()->SetActive(false);
    }
  if (auto* j = _simpleJoystick.get()) _joystick = j->GetComponentInChildren<Joystick>(true);
  btnItems.clear();
  if (auto* r = rUI.get()) btnItems = r->GetComponentsInChildren<ButtonItem>(true);
  // A button's place in this list becomes its id, and Use picks the effect by that id. Under rUI
  // the buttons must therefore come in the order hole, fan, ultimate.
  for (size_t i = 0; i < btnItems.size(); ++i) {
    ButtonItem* b = btnItems[i];
    b->id = static_cast<int>(i);
    b->Init(i < prices.size() ? prices[i] : 0);
    b->_cb = [this](int id) { Use(id); };
  }
}

void UIItemManager::OnDestroy() {
  // A second bar that never became Instance must leave the hooks alone, as they still serve the
  // first one.
  if (Instance != this) return;
  Instance = nullptr;
  GUIManager::ItemPlayMode = nullptr;
  PlayerControlManager::blockItems = nullptr;
  PlayerSimulator::unblockItems = nullptr;
  CarControl::unblockFan = nullptr;
  LevelBonusManager::UnblockItems = nullptr;
  SkinContainer::onChangeSimSkin = nullptr;
  for (auto kind : {RunInput::Kind::Item, RunInput::Kind::Joystick, RunInput::Kind::Tap})
    RunReplay::SetInputHandler(kind, nullptr);
}

// Gives null for an index outside the bar, so a recorded id or a block call for an absent button
// does nothing.
ButtonItem* UIItemManager::Button(int i) const {
  return i >= 0 && i < static_cast<int>(btnItems.size()) ? btnItems[static_cast<size_t>(i)] : nullptr;
}

// ------------------------------------------------------------------------------------- looks

void UIItemManager::PlayMode(bool b) {
  // Back home (or at the end of an attempt) nothing of an ultimate may go on.
  if (!b && _bUntilRunning) {
    // The tasks have to stop first: EndUntil resets the state but stops no task, so a pass still
    // under way would go on moving the character and changing the time scale.
    StopAllTasks();
    EndUntil();
  }
  MoveJoystick(posHide.get());
  if (auto* f = fanItem.get()) f->StopMode();
  _bModeFly = false;
  Show(tDrag, false);
  for (auto* btn : btnItems) btn->PlayMode(b);
}

void UIItemManager::BlockUse(int i, bool b) {
  if (auto* btn = Button(i)) btn->BlockUse(b);
}
void UIItemManager::BlockUseHole(bool b) { BlockUse(0, b); }
void UIItemManager::BlockUseFan(bool b) { BlockUse(1, b); }
void UIItemManager::BlockUseUntil(bool b) { BlockUse(2, b); }

void UIItemManager::MoveJoystick(Transform* to) {
  auto* j = _simpleJoystick.get();
  if (!j || !to) return;
  auto* mine = j->GetComponent<UIRect>();
  auto* there = to->gameObject()->GetComponent<UIRect>();
  // An anchored position is measured from the anchors and pivot, so all four are copied together;
  // the position alone could land elsewhere. Without a UIRect on both sides, the world position is
  // used.
  if (mine && there) {
    mine->anchorMin = there->anchorMin;
    mine->anchorMax = there->anchorMax;
    mine->pivot = there->pivot;
    mine->anchoredPosition = there->anchoredPosition;
  } else {
    j->transform.SetPosition(to->position());
  }
}

// ------------------------------------------------------------------------------------- use

void UIItemManager::Use(int id) {
  RunRecorder::Input(RunInput::Kind::Item, id);
  auto* pcm = PlayerControlManager::Instance;
  switch (id) {
    case 0:
      // Taking the hole rules out the other two items, so both are blocked until a phase hook
      // frees them.
      if (pcm) pcm->ToHole(false);
      BlockUse(2, true);
      BlockUse(1, true);
      break;
    case 1: {
      PlayerMovement* pm = Ragdoll();
      FanItem* fan = fanItem.get();
      if (!pm || !fan) break;
      // Slot 0 is the head and slot 1 the root part. The fan prefers the head and falls back to
      // the root once the head is broken or absent.
      CollisionControl* head = pm->collisionControls[0];
      CollisionControl* root = pm->collisionControls[1];
      bool headOn = head && !head->bBreak;
      CollisionControl* target = headOn ? head : root;
      if (!target) break;
      _bHeaded = headOn;
      if (headOn)
        pm->StartFlyMode([](int i) {
          if (Instance) Instance->OnBreakHead(i);
        });
      else
        pm->StartFlyMode(nullptr);
      // It comes in from above and behind the body.
      Vec3 p = target->transform().position();
      // Has to be set before GoTarget, which flies from wherever the fan stands. A body at (20,
      // 10) puts it at (11, 17), about 11.4 units away, or roughly 0.11 s of flight at the default
      // speed of 100.
      fan->transform().SetPosition({p.x - 9, p.y + 7, 0});
      fan->GoTarget(
          &target->transform(), [this] { TargetDone(); }, headOn);
      break;
    }
    case 2:
      StartUntil();
      break;
    default:
      break;
  }
}

// ------------------------------------------------------------------------------------- the fan

void UIItemManager::SetFill(float v) {
  if (auto* i = imgFill.get()) i->SetFillAmount(v);
}

// Runs when the fan arrives, so fuel and steering start only then and the flight in costs nothing.
// Clearing _bInit brings back the hover that lasts until the first steer.
void UIItemManager::TargetDone() {
  MoveJoystick(posAcitve.get());
  _bInit = false;
  timerFly = maxTimeFly;
  SetFill(1);
  _bModeFly = true;
  Show(tDrag, true);
}

void UIItemManager::OnBreakHead(int) {
  if (auto* f = fanItem.get()) f->StopMode();
  Show(tDrag, false);
}

// The stick's horizontal axis in fifteenths, as a run code holds it: play steers with exactly
// what a replay of it steers with. A replay reads the recorded value instead of the stick.
int UIItemManager::AxisStep() const {
  if (RunReplay::active()) return _replayAxis;
  float h = _joystick ? _joystick->Horizontal() : 0.f;
  // Rounds to the nearest step, halves away from zero: a stick at 0.5 gives 7.5, so step 8, and
  // the body is steered with 8/15, about 0.53.
  return std::clamp(static_cast<int>(std::lround(h * kAxisSteps)), -kAxisSteps, kAxisSteps);
}

float UIItemManager::JoystickAxis() const { return static_cast<float>(AxisStep()) / kAxisSteps; }

void UIItemManager::FixedUpdate() {
  if (!_bModeFly) return;
  int step = AxisStep();
  // Only changes are recorded. A replay keeps its last value in _replayAxis until the next one
  // arrives, so a held stick needs a single entry.
  if (step != _recordedAxis) {
    _recordedAxis = step;
    RunRecorder::Input(RunInput::Kind::Joystick, step);
  }
  StepFly(static_cast<float>(step) / kAxisSteps, Time::fixedDeltaTime);
}

void UIItemManager::FuelCheck() {
  if (timerFly > 0) return;
  _bModeFly = false;
  Show(tDrag, false);
  MoveJoystick(posHide.get());
  if (auto* f = fanItem.get()) f->StopMode();
}

// Full deflection burns a second of fuel per game second; an idle stick a tenth of that. Until
// the user first steers, the fan holds the body still in the air; after that, letting go leaves
// the body to physics.
void UIItemManager::StepFly(float h, float dt) {
  // FixedUpdate has checked this already, but StepFly is public and can be called without it.
  if (!_bModeFly) return;
  PlayerMovement* pm = Ragdoll();
  float a = std::fabs(h);
  // Steps up to 3 of 15 (0.2) count as idle, and step 4 is the first that steers. With h = 0.6 and
  // dt = 0.02, the fuel drops by 0.012 and the body gets FlyMode(24, 6, 90); h = -0.6 gives
  // FlyMode(-24, 6, -90). A full tank of 10 lasts 10 s at full deflection.
  if (a > 0.2f) {
    timerFly -= a * dt;
    SetFill(timerFly / maxTimeFly);
    FuelCheck();
    _bInit = true;
    if (pm) pm->FlyMode(40 * h, 10 * a, h > 0 ? 90.f : -90.f);
  } else {
    // Waiting costs fuel too: a full tank of 10 runs out after 100 s of idling, so the hover
    // cannot last forever.
    timerFly -= 0.1f * dt;
    SetFill(timerFly / maxTimeFly);
    FuelCheck();
    // Once _bInit is set, an idle stick makes no FlyMode call at all, which is what hands the body
    // back to physics.
    if (!_bInit && pm) pm->FlyMode(0, 0, 0);
  }
}

FB_REGISTER_COMPONENT(UIItemManager) {
  t.Field("rUI", &UIItemManager::rUI);
  t.Require("rUI");
  t.Field("prices", &UIItemManager::prices);
  t.Field("tDrag", &UIItemManager::tDrag);
  t.Field("imgFill", &UIItemManager::imgFill);
  t.Field("maxTimeFly", &UIItemManager::maxTimeFly);
  t.Field("fanItem", &UIItemManager::fanItem);
  t.Require("fanItem");
  t.Field("_simpleJoystick", &UIItemManager::_simpleJoystick);
  t.Field("posHide", &UIItemManager::posHide);
  t.Field("posAcitve", &UIItemManager::posAcitve);
  t.Field("idPartUntilsim", &UIItemManager::idPartUntilsim);
  t.Require("idPartUntilsim");
  t.Field("lateID", &UIItemManager::lateID);
  t.Field("posStart", &UIItemManager::posStart);
  t.Field("fanSim", &UIItemManager::fanSim);
  t.Field("trailUntil", &UIItemManager::trailUntil);
  t.Field("trailOffset", &UIItemManager::trailOffset);
  t.Field("sprsAvatarSim", &UIItemManager::sprsAvatarSim);
  t.Field("imgsPreview", &UIItemManager::imgsPreview);
  t.Field("_winControl", &UIItemManager::_winControl);
  t.Field("btnHome", &UIItemManager::btnHome);
  t.Field("tUICinematic", &UIItemManager::tUICinematic);
  t.Field("maxCount", &UIItemManager::maxCount);
  t.Field("minDistance", &UIItemManager::minDistance);
  t.Field("fSpeed", &UIItemManager::fSpeed);
  t.Field("distanceAttack", &UIItemManager::distanceAttack);
  t.Field("timeUntil", &UIItemManager::timeUntil);
  t.Field("imgFillAttack", &UIItemManager::imgFillAttack);
  t.Field("imgFillLock", &UIItemManager::imgFillLock);
  t.Field("boom", &UIItemManager::boom);
  t.Field("blowFx", &UIItemManager::blowFx);
  t.Field("pips", &UIItemManager::pips);
  // Use knows the ids 0 to 2, and Awake would give a button without a price the price 0, hence the
  // three entries. maxTimeFly is the divisor of the fuel gauge in StepFly, so it may not be 0.
  t.Check([](const UIItemManager& m, std::string& field, std::string& err) {
    if (m.prices.size() < 3) {
      field = "prices";
      err = "needs a price for each of the three items";
      return false;
    }
    if (m.maxTimeFly <= 0) {
      field = "maxTimeFly";
      err = "must be above 0 (the fan's full fuel)";
      return false;
    }
    return true;
  });
  t.Operation("CallUntilAttack", &UIItemManager::CallUntilAttack);
}

FB_REGISTER_COMPONENT(WinControl) { t.Field("win", &WinControl::win); }
