// The item bar in the real game scene: what a fresh install owns, the coin-or-video offer, buying,
// using only in play, the fan's fuel and steering, the black hole into the bonus map and the
// ultimate attack's five passes.
#include <cmath>
#include <string>
#include <vector>

#include "AllocCounter.h"
#include "GameFixture.h"
#include "engine/core/Time.h"
#include "engine/ui/Widgets.h"
#include "game/flow/LevelBonusManager.h"
#include "game/flow/LevelData.h"
#include "game/flow/MapConfigScript.h"
#include "game/flow/NewBar.h"
#include "game/flow/RunRecorder.h"
#include "game/flow/TaskUtil.h"
#include "game/items/ButtonItem.h"
#include "game/items/FanItem.h"
#include "game/items/UIItemManager.h"
#include "game/items/Until.h"
#include "game/pusher/PlayerSimulator.h"
#include "game/scoring/CoinManager.h"
#include "game/scoring/ScoreManager.h"
#include "game/screens/GUIManager.h"
#include "game/screens/PanelCountDown.h"

using namespace engine;

namespace {

struct Beat {
  std::string action;
  int pass = 0;
  double real = 0;
};

class Items : public GameSceneTest<> {
 protected:
  void OnEvent(std::string_view type, const EventField* f, size_t n) override {
    std::string action, by;
    int pass = 0, pts = 0;
    for (size_t i = 0; i < n; ++i) {
      if (f[i].key == "action") action = f[i].s;
      if (f[i].key == "by") by = f[i].s;
      if (f[i].key == "pass") pass = static_cast<int>(f[i].i);
      if (f[i].key == "points") pts = static_cast<int>(f[i].i);
      if (type == "attempt_end" && f[i].key == "score") endScore = static_cast<int>(f[i].i);
    }
    if (type == "attempt_end") ended = true;
    if (type == "item") itemActions.push_back(action);
    if (type == "ultimate") beats.push_back({action, pass, Time::unscaledTime});
    if (type == "points" && !ended) {
      pointSum += pts;
      if (by == "ultimate") ultimatePoints += pts;
    }
  }
  void SetUp() override {
    GameSceneTest<>::SetUp();
    bar = UIItemManager::Instance;
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->btnItems.size(), 3u);
    beats.reserve(64);  // the records grow in no flight that counts allocations
    itemActions.reserve(16);
  }
  ButtonItem* Btn(int i) const { return bar->btnItems[static_cast<size_t>(i)]; }
  // A full strike, then a second and a half of flight.
  void Strike() {
    pcm->PowerTest(1.0f);
    Frames(60 + 90);
    ASSERT_TRUE(BadLogic::playing);
  }
  bool UntilEnd(int maxFrames = 120 * 60) {
    for (int i = 0; i < maxFrames && !ended; ++i) Frames(1);
    return ended;
  }
  Vec3 Root() const { return pcm->playerMovement->collisionControls[1]->transform().position(); }

  UIItemManager* bar = nullptr;
  bool ended = false;
  int endScore = -1, pointSum = 0, ultimatePoints = 0;
  std::vector<std::string> itemActions;
  std::vector<Beat> beats;
};

TEST_F(Items, AFreshInstallOwnsOneOfEachAndTheHomeScreenSellsForCoins) {
  const char* keys[] = {"ItemHole", "ItemFan", "ItemUltimate"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Btn(i)->id, i);
    EXPECT_EQ(Btn(i)->itemName, keys[i]);
    EXPECT_EQ(Btn(i)->_count, 1);
    EXPECT_EQ(Btn(i)->_price, bar->prices[static_cast<size_t>(i)]);
    EXPECT_TRUE(Btn(i)->_bCoinBuy) << "the first home screen offers coins";
    EXPECT_TRUE(Btn(i)->tBuy->activeSelf());
    EXPECT_TRUE(Btn(i)->tBuyCoin->activeSelf());
    EXPECT_FALSE(Btn(i)->tBuyVideo->activeSelf());
    EXPECT_FALSE(Btn(i)->tUse->activeSelf());
  }
}

// Every second visit checks whether the item is affordable; only then may it offer a video.
TEST_F(Items, SmartThinkAlternatesAndTurnsToAVideoOnlyWhenUnaffordable) {
  struct Case {
    int coins;
    std::vector<bool> coinOffers;  // visits 2.. (the scene's own first visit offered coins)
  } cases[] = {
      {0, {false, true, false, true}},
      {10000, {true, true, true, true}},
  };
  ButtonItem* b = Btn(1);
  CoinManager* wallet = CoinManager::Instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coins);
    wallet->PurchaseCoin(c.coins - wallet->coin());
    b->_countSmart = 1;  // as after the first visit
    for (size_t v = 0; v < c.coinOffers.size(); ++v) {
      b->PlayMode(false);
      EXPECT_EQ(b->_bCoinBuy, c.coinOffers[v]) << "visit " << v + 2;
      EXPECT_EQ(b->tBuyVideo->activeSelf(), !c.coinOffers[v]);
      EXPECT_EQ(TaskUtil::GetInt(StoreKeys::CountSmart(1), -1), b->_countSmart) << "stored at once";
    }
  }
}

TEST_F(Items, CoinsBuyOneMoreAndTooFewAreRefused) {
  ButtonItem* b = Btn(2);
  CoinManager* wallet = CoinManager::Instance();
  wallet->PurchaseCoin(b->_price - wallet->coin());
  b->_bCoinBuy = true;
  b->Click();
  EXPECT_EQ(wallet->coin(), 0);
  EXPECT_EQ(b->_count, 2);
  EXPECT_EQ(TaskUtil::GetInt("ItemUltimate", 0), 2);
  b->Click();  // nothing left to pay with
  EXPECT_EQ(b->_count, 2);
  EXPECT_EQ(wallet->coin(), 0);
  EXPECT_EQ(itemActions, std::vector<std::string>{"buy"});
}

TEST_F(Items, UsingOutsideAnAttemptDoesNothingAndAUseBlocksTheHoleAndFanButNotTwice) {
  Btn(1)->ClickUse();
  EXPECT_EQ(Btn(1)->_count, 1);
  EXPECT_TRUE(itemActions.empty());
  Strike();
  EXPECT_FALSE(Btn(0)->blocked());
  Btn(0)->Click();
  EXPECT_EQ(Btn(0)->_count, 0);
  EXPECT_EQ(TaskUtil::GetInt("ItemHole", -1), 0) << "stored at once";
  EXPECT_TRUE(Btn(0)->blocked()) << "a used item shows the blocked look";
  EXPECT_TRUE(Btn(1)->blocked());
  EXPECT_TRUE(Btn(2)->blocked());
  Btn(1)->Click();  // blocked: nothing
  Btn(0)->Click();  // a second tap: nothing
  EXPECT_EQ(Btn(1)->_count, 1);
  EXPECT_EQ(itemActions, std::vector<std::string>{"use"});
}

// Full fuel lasts 10 s of steering at full deflection either way, 20 s at half, 100 s idle.
TEST_F(Items, TheFansFuelLastsTenSecondsAtFullDeflection) {
  struct Case {
    float h;
    float seconds;
  } cases[] = {{1, 10}, {-1, 10}, {0.5f, 20}, {0, 100}};
  const float dt = 0.02f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.h);
    bar->TargetDone();
    int steps = 0;
    while (bar->bModeFly() && steps < 100000) {
      bar->StepFly(c.h, dt);
      ++steps;
    }
    EXPECT_NEAR(steps * dt, c.seconds, 2 * dt);
    EXPECT_FALSE(bar->tDrag->activeSelf());
  }
}

TEST_F(Items, TheFanSteersTheBodyUntilItsFuelRunsOut) {
  Strike();
  Btn(1)->Click();
  auto* sm = ScoreManager::Instance;
  for (int i = 0; i < 120 && !bar->bModeFly(); ++i) Frames(1);
  ASSERT_TRUE(bar->bModeFly()) << "the fan never reached the head";
  EXPECT_TRUE(bar->bHeaded());
  EXPECT_TRUE(bool(pcm->playerMovement->_cbFly)) << "a lost head stops the fan";
  EXPECT_EQ(bar->fanItem->transform().parent(), &pcm->playerMovement->collisionControls[0]->transform());
  EXPECT_TRUE(sm->bLowScore);
  EXPECT_TRUE(bar->tDrag->activeSelf());
  // Not steered yet: the root is held in the air (the limbs hanging on it still tug it about a
  // little); it had been flying at several units a second.
  const Vec3 held = Root();
  Frames(30);
  EXPECT_LT((Root() - held).xy().magnitude(), 2.5f);
  EXPECT_LT(Body(1)->velocity().xy().magnitude(), 2.f);
  // Full right: 40 sideways, 10 up.
  Joystick::Drive(true, 1);
  const float x0 = Root().x;
  const double t0 = Time::time;
  Frames(60);
  EXPECT_NEAR(Body(1)->velocity().x, 40, 1);
  EXPECT_GT(Body(1)->velocity().y, 7);  // 10 up, less a step of gravity
  EXPECT_LT(Body(1)->velocity().y, 10.01f);
  EXPECT_GT(Root().x - x0, 0.8 * 40 * (Time::time - t0));
  for (int i = 0; i < 20 * 60 && bar->bModeFly(); ++i) Frames(1);
  Joystick::Drive(false, 0);
  EXPECT_FALSE(bar->bModeFly()) << "the fuel ran out";
  EXPECT_NEAR(Time::time - t0, 10, 0.2);
  EXPECT_FALSE(bar->fanItem->gameObject()->activeSelf());
  EXPECT_FALSE(sm->bLowScore);
  EXPECT_TRUE(UntilEnd());
  EXPECT_EQ(pointSum, endScore);
}

TEST_F(Items, WithTheHeadGoneTheFanRidesBelowTheRootAndHearsNoHeadBreak) {
  Strike();
  pcm->playerMovement->collisionControls[0]->bBreak = true;
  Btn(1)->Click();
  for (int i = 0; i < 120 && !bar->bModeFly(); ++i) Frames(1);
  ASSERT_TRUE(bar->bModeFly());
  EXPECT_FALSE(bar->bHeaded());
  EXPECT_FALSE(bool(pcm->playerMovement->_cbFly));
  Transform& fan = bar->fanItem->transform();
  EXPECT_EQ(fan.parent(), &pcm->playerMovement->collisionControls[1]->transform());
  EXPECT_NEAR(fan.localPosition().y, -0.5f, 1e-4f);
}

TEST_F(Items, TheBlackHoleTakesTheBodyToTheBonusMapAndTheAttemptGoesOn) {
  auto* lb = LevelBonusManager::Instance;
  ASSERT_NE(lb, nullptr);
  MapConfigScript* bonus = lb->mapConfig.get();
  ASSERT_NE(bonus, nullptr);
  Strike();
  Btn(0)->Click();
  for (int i = 0; i < 10 * 60 && !(bonus->gameObject()->activeSelf() && !pcm->bHole); ++i) Frames(1);
  ASSERT_TRUE(bonus->gameObject()->activeSelf()) << "the bonus map never showed";
  EXPECT_FALSE(pcm->bHole);
  EXPECT_FALSE(BadLogic::pause);
  EXPECT_LT((Root() - bonus->posStart->position()).xy().magnitude(), 3.f) << "the body starts on the bonus map's start";
  EXPECT_TRUE(BadLogic::playing);
  EXPECT_TRUE(Btn(1)->blocked());
  Frames(10 * 60 + 30);
  EXPECT_FALSE(Btn(1)->blocked()) << "the fan and the ultimate come back 10 s into the bonus map";
  EXPECT_FALSE(Btn(2)->blocked());
  EXPECT_TRUE(UntilEnd());
  EXPECT_EQ(pointSum, endScore);
}

// Five passes without a tap: each attack fires 5 real seconds after the giant reached the body,
// each lands one blow however many contacts it makes, and the points add up.
TEST_F(Items, TheUltimateLandsFiveBlowsWithoutATap) {
  Strike();
  Btn(2)->Click();
  ASSERT_TRUE(bar->untilRunning());
  ASSERT_NE(bar->_until, nullptr);
  EXPECT_TRUE(pcm->bUntilSim) << "the rest countdown waits for the ultimate";
  EXPECT_FALSE(pcm->playerSimulator->gameObject()->activeSelf());
  bool tappedTwice = false;
  for (int i = 0; i < 90 * 60 && bar->untilRunning(); ++i) {
    Frames(1);
    if (bar->untilPhase() == UIItemManager::UntilPhase::Attack && !tappedTwice) {
      const int n = bar->countAttack();
      bar->CallUntilAttack();  // a tap during an attack
      EXPECT_EQ(bar->countAttack(), n);
      tappedTwice = true;
    }
  }
  EXPECT_FALSE(bar->untilRunning());
  EXPECT_TRUE(tappedTwice);
  std::vector<std::string> want;
  for (int p = 1; p <= 5; ++p)
    for (const char* a : {"approach", "ready", "attack", "blow", "away"}) want.push_back(a);
  std::vector<std::string> got;
  for (const Beat& b : beats) got.push_back(b.action);
  ASSERT_EQ(got, want);
  for (size_t p = 0; p < 5; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(beats[p * 5].pass, static_cast<int>(p) + 1);
    EXPECT_NEAR(beats[p * 5 + 2].real - beats[p * 5 + 1].real, 5.0, 0.05) << "ready to attack";
  }
  EXPECT_GT(ultimatePoints, 0);
  EXPECT_FALSE(pcm->bUntilSim);
  EXPECT_TRUE(pcm->playerSimulator->gameObject()->activeSelf() == false) << "the pusher stays away until the reset";
  EXPECT_FALSE(bar->_until->gameObject()->activeSelf());
  EXPECT_EQ(Time::timeScale, 1.f);
  EXPECT_TRUE(UntilEnd());
  EXPECT_EQ(pointSum, endScore);
}

TEST_F(Items, ATapInTheWindowAttacksOnceAndABodyAtRestMeetsTheGiantWhereItLies) {
  // The body stands still before the strike: no direction to place the giant ahead of it.
  BadLogic::playing = true;
  Frames(30);
  bar->Use(2);
  ASSERT_TRUE(bar->untilRunning());
  EXPECT_LT((bar->_until->transform().position() - Root()).xy().magnitude(), 0.5f);
  for (int i = 0; i < 5 * 60 && bar->untilPhase() != UIItemManager::UntilPhase::Window; ++i) Frames(1);
  ASSERT_EQ(bar->untilPhase(), UIItemManager::UntilPhase::Window);
  bar->CallUntilAttack();
  bar->CallUntilAttack();
  EXPECT_EQ(bar->countAttack(), 1);
  EXPECT_TRUE(bar->bUntilAttack());
}

TEST_F(Items, TheSameSkinKeepsItsGiantAndAnotherReplacesIt) {
  Until* first = bar->_until;
  ASSERT_NE(first, nullptr);
  Ref<Until> firstRef = first->ref<Until>();
  EXPECT_EQ(bar->lateID, LevelData::CurSkinSim());
  const int id = bar->lateID;
  bar->ChangeUI(id);
  EXPECT_EQ(bar->_until, first);
  bar->ChangeUI((id + 1) % static_cast<int>(bar->idPartUntilsim.size()));
  Frames(1);
  ASSERT_NE(bar->_until, nullptr);
  EXPECT_EQ(firstRef.get(), nullptr) << "the old giant is gone";
  EXPECT_EQ(bar->lateID, (id + 1) % static_cast<int>(bar->idPartUntilsim.size()));
  EXPECT_FALSE(bar->_until->gameObject()->activeSelf());
}

// The countdown's cancel control stops the countdown (it counts as one of the three items or
// cancels of the attempt) and the body at rest counts down again to the end; after three the
// control is no longer offered.
TEST_F(Items, TheCountdownsCancelStartsItOverAndTheAttemptStillEnds) {
  auto* gui = GUIManager::Instance;
  GameObject* panel = gui->_panelCountDown.get();
  ASSERT_NE(panel, nullptr);
  auto* cd = panel->GetComponent<PanelCountDown>();
  ASSERT_NE(cd, nullptr);
  BadLogic::playing = true;
  pcm->playerMovement->_ADDFORCE({}, 0.f, false);  // collapses where it stands
  for (int cancel = 0; cancel < 3; ++cancel) {
    SCOPED_TRACE(cancel);
    for (int i = 0; i < 15 * 60 && !panel->activeSelf() && !ended; ++i) Frames(1);
    ASSERT_TRUE(panel->activeSelf()) << "no countdown";
    ASSERT_TRUE(cd->btnCancel->activeSelf());
    cd->ClickCancel();
    EXPECT_EQ(pcm->countCancel, cancel + 1);
    Frames(2);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_FALSE(ended);
  }
  for (int i = 0; i < 15 * 60 && !panel->activeSelf() && !ended; ++i) Frames(1);
  ASSERT_TRUE(panel->activeSelf());
  EXPECT_FALSE(cd->btnCancel->activeSelf()) << "three were used";
  EXPECT_TRUE(UntilEnd());
}

// The ultimate in a flight touches no heap on the frame loop: its arena, its giant's shapes and
// the fans were made at set-up, its passes run on pooled tasks, and the run code takes the item's
// use and the attack taps without writing itself anew. The strike is the player's (the bar's tap),
// so the attempt is recorded as a played one is.
TEST_F(Items, TheUltimatesFlightAllocatesNothingOnTheFrameLoop) {
  if (!FB_COUNT_ALLOCATIONS) GTEST_SKIP() << "allocations are not counted under the sanitizers";
  for (int i = 0; i < 600 && !pcm->newBar->IsSwinging(); ++i) Frames(1);
  ASSERT_TRUE(pcm->Strike(1.0f));
  Frames(90);
  alloccount::Reset();
  alloccount::Count(true);
  Btn(2)->Click();
  long beforeLastFrame = 0;
  int taps = 0;
  for (int i = 0; i < 90 * 60 && !ended; ++i) {
    if (taps < 2 && bar->untilPhase() == UIItemManager::UntilPhase::Window && !bar->bUntilAttack()) {
      bar->CallUntilAttack();
      ++taps;
    }
    beforeLastFrame = alloccount::Total();
    Frames(1);
  }
  alloccount::Count(false);
  ASSERT_TRUE(ended);
  EXPECT_EQ(beats.size(), 25u);
  EXPECT_EQ(taps, 2);
  EXPECT_EQ(beforeLastFrame, 0) << "heap allocations in the flight with the ultimate";
  // The inputs were recorded (the item, then the two taps) and the code holds them.
  ASSERT_EQ(RunRecorder::Record().inputs.size(), 3u);
  RunCodeDecoded d = DecodeRunCode(RunRecorder::Code(), RunReplay::Limits());
  ASSERT_TRUE(d.ok()) << d.message;
  EXPECT_EQ(d.code.inputs, RunRecorder::Record().inputs);
}

}  // namespace
