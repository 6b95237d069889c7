// No attempt is left without a way to end, in the real game scene: weak strikes after a rebuilt
// ragdoll or a new skin, a weak strike whose return blow cannot land, the bonus choice closed
// or reset, and the spin slow motion across a reset. Also what a notice and the score do once an
// attempt is over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Events.h"
#include "engine/core/Time.h"
#include "game/flow/AttackPusher.h"
#include "game/flow/BadLogic.h"
#include "game/flow/LevelBonusManager.h"
#include "game/flow/LevelData.h"
#include "game/flow/NewBar.h"
#include "game/flow/PlayerControlManager.h"
#include "game/flow/TaskUtil.h"
#include "game/presentation/SlowMotionManager.h"
#include "game/pusher/PlayerSimulator.h"
#include "game/ragdoll/CollisionControl.h"
#include "game/ragdoll/PlayerMovement.h"
#include "game/scoring/ScoreManager.h"
#include "game/screens/DialogHub.h"
#include "game/screens/GUIManager.h"
#include "game/screens/UINotInternet.h"

#include "GameFixture.h"

using namespace engine;

namespace {

class AttemptEnds : public GameSceneTest<> {
 protected:
  void OnEvent(std::string_view type, const EventField*, size_t) override {
    if (type == "attempt_end") ++ends;
  }
  // Waits for a low bar and taps the strike: the ragdoll hits back.
  void WeakStrike() {
    NewBar* bar = pcm->newBar.get();
    ASSERT_NE(bar, nullptr);
    for (int i = 0; i < 600 && !(bar->IsSwinging() && bar->GetRatio() <= 0.15f); ++i) Frames(1);
    ASSERT_TRUE(bar->IsSwinging() && bar->GetRatio() <= 0.15f) << "the bar never swung low";
    pcm->OnFinishPress();
    ASSERT_TRUE(pcm->bPusherLose);
  }
  // Frames until one more attempt has ended (at most `seconds` of real time).
  bool UntilEnd(double seconds = 20) {
    int before = ends;
    for (int i = 0; i < static_cast<int>(seconds * 60) && ends == before; ++i) Frames(1);
    return ends > before;
  }
  // The result screen's way out: the next attempt begins when the bar swings again.
  void NextAttempt() {
    GUIManager::Instance->EndWin();
    for (int i = 0; i < 300 && !(pcm->newBar->IsSwinging() && !BadLogic::pause); ++i) Frames(1);
    ASSERT_TRUE(pcm->newBar->IsSwinging());
  }
  GameObject* Connector() const { return pcm->attackPusher ? pcm->attackPusher->gameObject() : nullptr; }
  int ends = 0;
};

TEST_F(AttemptEnds, WeakStrikesEndAfterATornRagdollWasRebuiltAndAfterANewSkin) {
  GameObject* connector = Connector();
  ASSERT_NE(connector, nullptr);
  GameObject* home = connector->parentObject();

  WeakStrike();
  ASSERT_TRUE(UntilEnd()) << "the first weak strike";
  EXPECT_NE(connector->parentObject(), home) << "the connector rode on the fist";
  NextAttempt();
  EXPECT_EQ(connector->parentObject(), home) << "the reset hands the connector back";
  EXPECT_FALSE(connector->activeSelf());

  // A strike that tears a limb: the reset builds a new ragdoll.
  pcm->PowerTest(1.0f);
  Frames(120);
  PlayerMovement* torn = pcm->playerMovement;
  torn->collisionControls[3]->_OnJointBreak();
  ASSERT_TRUE(torn->bBreaked);
  pcm->ResetScene();
  Frames(3);
  ASSERT_NE(pcm->playerMovement, torn) << "rebuilt";
  for (int i = 0; i < 300 && !pcm->newBar->IsSwinging(); ++i) Frames(1);

  WeakStrike();
  EXPECT_TRUE(UntilEnd()) << "the weak strike after the rebuild";
  ASSERT_TRUE(pcm->attackPusher) << "the connector survived the rebuild";
  NextAttempt();

  // A new skin replaces the ragdoll between attempts, as the skin shop does.
  pcm->DestroyPlayer();
  pcm->CreatePlay(pcm->idPlayer, 1);
  Frames(3);
  ASSERT_TRUE(pcm->attackPusher) << "the connector survived the new skin";
  WeakStrike();
  EXPECT_TRUE(UntilEnd()) << "the weak strike after the new skin";
}

TEST_F(AttemptEnds, AWeakStrikeWhoseReturnBlowCannotLandEndsAllTheSame) {
  // The return blow needs the connector on the fist; without it the pusher falls by itself.
  GameObject* connector = Connector();
  ASSERT_NE(connector, nullptr);
  Object::Destroy(connector);
  Frames(1);
  ASSERT_FALSE(pcm->attackPusher);
  WeakStrike();
  EXPECT_TRUE(UntilEnd(10)) << "the attempt never ended";
  EXPECT_TRUE(pcm->playerSimulator->attackedByPlayer()) << "the pusher fell";
}

TEST_F(AttemptEnds, TheBonusChoiceClosedOrAResetLeavesTheAttemptFreeToEnd) {
  auto* lb = LevelBonusManager::Instance;
  ASSERT_NE(lb, nullptr);
  // The choice panel's end control: the hole closes and the flight goes on in the level map.
  BadLogic::playing = true;
  pcm->playerMovement->_ADDFORCE({}, 0.f, false);  // collapses where it stands
  Frames(30);
  pcm->ToHole(true);
  for (int i = 0; i < 120 && !(lb->tUI && lb->tUI->activeSelf()); ++i) Frames(1);
  ASSERT_TRUE(lb->tUI && lb->tUI->activeSelf()) << "the choice panel never opened";
  lb->ClickEnd();
  Frames(60);
  EXPECT_FALSE(pcm->bHole);
  EXPECT_FALSE(BadLogic::pause);
  EXPECT_TRUE(UntilEnd()) << "no end after the bonus choice's end control";

  // A reset while the hole is open.
  NextAttempt();
  BadLogic::playing = true;
  pcm->playerMovement->_ADDFORCE({}, 0.f, false);
  pcm->ToHole(true);
  Frames(5);
  pcm->ResetScene();
  Frames(3);
  EXPECT_FALSE(pcm->bHole);
  for (int i = 0; i < 300 && !pcm->newBar->IsSwinging(); ++i) Frames(1);
  BadLogic::playing = true;
  pcm->playerMovement->_ADDFORCE({}, 0.f, false);
  EXPECT_TRUE(UntilEnd()) << "no end after a reset with the hole open";
}

TEST_F(AttemptEnds, ASpinRightBeforeAResetStillSlowsTheNextAttempt) {
  auto* sm = SlowMotionManager::Instance;
  ASSERT_NE(sm, nullptr);
  auto spin = [&] {
    // A violent spin of the head, in flight.
    pcm->playerMovement->_ADDFORCE({}, 0.f, false);
    Frames(2);
    Body(0)->SetAngularVelocity({0, 0, 140});
    Frames(1);
  };
  spin();
  EXPECT_TRUE(pcm->playerMovement->slowZ());
  EXPECT_LT(Time::timeScale, 1.f) << "the spin slows time";
  pcm->ResetScene();  // within the second that would have cleared the spin flag
  Frames(3);
  EXPECT_FALSE(pcm->playerMovement->slowZ()) << "the reset leaves the spin slow motion ready";
  EXPECT_EQ(Time::timeScale, 1.f);
  spin();
  EXPECT_LT(Time::timeScale, 1.f) << "the next attempt's spin slows time again";
}

TEST_F(AttemptEnds, PointsAfterTheEndScoreNothingAndANoticeOverTheResultKeepsThePause) {
  auto* sm = ScoreManager::Instance;
  auto* hub = Object::FindObjectOfType<DialogHub>();
  ASSERT_NE(sm, nullptr);
  ASSERT_NE(hub, nullptr);
  UINotInternet* notice = hub->notInternet.get();
  ASSERT_NE(notice, nullptr);

  BadLogic::playing = true;
  sm->SetScore(40);
  EXPECT_EQ(sm->curScore, 40);
  GUIManager::Instance->OnEndGame();
  ASSERT_TRUE(BadLogic::pause);
  EXPECT_FALSE(BadLogic::playing) << "the end of an attempt ends play";
  // The result screen may move the level on; a body still moving scores nothing after that.
  LevelData::SetCurLevel(1);
  sm->SetScore(79);
  EXPECT_EQ(sm->curScore, 40);
  EXPECT_EQ(TaskUtil::GetInt(StoreKeys::BestScore(1), -1), -1) << "no best score for a level not played";

  // A notice opened and closed over the result screen leaves the game paused.
  notice->Show();
  notice->Hide();
  EXPECT_TRUE(BadLogic::pause);
  EXPECT_EQ(Time::timeScale, 0.f);
}

TEST_F(AttemptEnds, ANoticeClosedInFlightResumesAHeldSlowMotion) {
  auto* slow = SlowMotionManager::Instance;
  auto* hub = Object::FindObjectOfType<DialogHub>();
  UINotInternet* notice = hub ? hub->notInternet.get() : nullptr;
  ASSERT_NE(slow, nullptr);
  ASSERT_NE(notice, nullptr);
  BadLogic::playing = true;
  slow->CarSlow(true, 0.2f);  // a vehicle ride, the fan or the ultimate holds it
  notice->Show();
  EXPECT_TRUE(BadLogic::pause);
  Frames(5);
  notice->Hide();
  EXPECT_FALSE(BadLogic::pause);
  EXPECT_FLOAT_EQ(Time::timeScale, 0.2f) << "the held slow motion goes on";
  Frames(2);
  EXPECT_NEAR(Time::fixedDeltaTime, 0.004f, 1e-7f);
  slow->CarSlow(false, 1);
  notice->Show();
  notice->Hide();
  EXPECT_FLOAT_EQ(Time::timeScale, 1.f) << "without a hold, normal time";
}

}  // namespace
