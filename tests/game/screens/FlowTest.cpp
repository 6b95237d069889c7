// The real game scene: a passed attempt stores its stars, unlocks and pays on the way out; the
// next attempt plays the next map. A failed attempt replays the same map.
#include <functional>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "engine/core/Events.h"
#include "game/flow/BadLogic.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"
#include "engine/ui/Widgets.h"
#include "game/flow/Cinematic.h"
#include "game/flow/LevelData.h"
#include "game/flow/MapConfigScript.h"
#include "game/flow/MapManager.h"
#include "game/flow/PlayerControlManager.h"
#include "game/flow/TaskUtil.h"
#include "game/scoring/ScoreManager.h"
#include "game/scoring/UIWin.h"
#include "game/screens/GUIManager.h"

using namespace engine;

namespace {

class Flow : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    SceneManager::LoadScene(1);
    Frames(1);
    auto* pcm = PlayerControlManager::Instance;
    ASSERT_NE(pcm, nullptr);
    pcm->cinematic->Skip();
    Frames(30);
    gui = GUIManager::Instance;
    ASSERT_NE(gui, nullptr);
    ASSERT_NE(MapManager::Instance, nullptr);
  }
  std::string MapName() const {
    auto* m = MapManager::Instance->_currentMap.get();
    return m ? m->gameObject()->name : "";
  }
  // Ends the attempt with this score and lets the result screen run its animation.
  UIWin* End(int points) {
    BadLogic::playing = true;  // the attempt runs until its end
    if (points) ScoreManager::Instance->SetScore(points);
    gui->OnEndGame();
    Frames(200);  // stars (1 s), StarDone and the 1.8 s before the exit shows
    UIWin* w = UIWin::Instance;
    EXPECT_NE(w, nullptr);
    EXPECT_TRUE(w && w->gameObject()->activeInHierarchy());
    return w;
  }
  GUIManager* gui = nullptr;
};

TEST_F(Flow, PassedAttemptUnlocksAndTheExitPaysAndMovesOn) {
  EXPECT_EQ(MapName(), "Level0");
  UIWin* w = End(1000);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->textTitle->text, "COMPLETE!");
  EXPECT_EQ(LevelData::GetLevelStar(0), 3);
  EXPECT_EQ(LevelData::MaxLevelUnlocked(), 1);
  EXPECT_EQ(LevelData::CurLevel(), 1);
  EXPECT_FLOAT_EQ(engine::Time::timeScale, 0.f);  // the result screen opens over the paused game
  ASSERT_TRUE(w->btnExit->gameObject()->activeInHierarchy());
  EXPECT_EQ(w->textCoin->text, "Take 200");
  w->btnExit->Click();
  EXPECT_EQ(TaskUtil::GetInt(StoreKeys::Coin, 0), 200);
  Frames(200);
  EXPECT_EQ(MapName(), "Level1");
  EXPECT_FALSE(w->gameObject()->activeInHierarchy());
  EXPECT_EQ(ScoreManager::Instance->curScore, 0);
}

TEST_F(Flow, FailedAttemptReplaysTheSameMap) {
  LevelData::SetLevelStar(0, 2);
  UIWin* w = End(0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->textTitle->text, "Not completed");
  EXPECT_EQ(w->textCoin->text, "Replay");
  EXPECT_EQ(LevelData::GetLevelStar(0), 2);  // stars never fall
  EXPECT_EQ(LevelData::MaxLevelUnlocked(), 0);
  w->btnExit->Click();
  Frames(200);
  EXPECT_EQ(MapName(), "Level0");
  EXPECT_EQ(LevelData::CurLevel(), 0);
}

class ScreenFlow : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    GUIManager::InternetRequest = [this](std::function<void(bool)> done) { pending.push_back(std::move(done)); };
    GUIManager::NotInternetShow = [this] { ++notices; };
    GameObject* go = GameObject::Create("GUI");
    go->SetActive(false);
    gui = go->AddComponent<GUIManager>();
    rate = GameObject::Create("Rate");
    rate->SetActive(false);
    gui->uiRate = rate->ref();
    go->SetActive(true);
    Frames(1);
  }
  void TearDown() override {
    GUIManager::InternetRequest = nullptr;
    GUIManager::NotInternetShow = nullptr;
    GameTest::TearDown();
  }
  GUIManager* gui = nullptr;
  GameObject* rate = nullptr;
  std::vector<std::function<void(bool)>> pending;
  int notices = 0;
};

TEST_F(ScreenFlow, EverySecondInternetCheckSendsARequestAndAFailureShowsTheNotice) {
  for (int i = 1; i <= 5; ++i) {
    gui->CheckInterNet();
    EXPECT_EQ(pending.size(), static_cast<size_t>(i / 2)) << "call " << i;
  }
  pending[0](false);
  Frames(2);
  EXPECT_EQ(notices, 0);
  pending[1](true);
  Frames(2);
  EXPECT_EQ(notices, 1);
}

TEST_F(ScreenFlow, ToHomeEndsARunningInternetCheck) {
  gui->CheckInterNet();
  gui->CheckInterNet();
  ASSERT_EQ(pending.size(), 1u);
  gui->ToHome();
  pending[0](true);  // the answer arrives after the check was stopped
  Frames(3);
  EXPECT_EQ(notices, 0);
}

TEST_F(ScreenFlow, RateUsOpensFromTheSixthLevelOnceTheLoadingOverlayHasGone) {
  LevelData::SetCurLevel(4);
  gui->ShowPlay(true);
  Frames(3);
  EXPECT_FALSE(rate->activeSelf());  // level number 5: not yet

  LevelData::SetCurLevel(5);
  BadLogic::bLoading = true;
  gui->ShowPlay(true);
  Frames(3);
  EXPECT_FALSE(rate->activeSelf());
  BadLogic::bLoading = false;
  Frames(1);
  EXPECT_TRUE(rate->activeSelf());

  rate->SetActive(false);
  LevelData::SetRateUSNow(true);
  gui->ShowPlay(true);
  Frames(3);
  EXPECT_FALSE(rate->activeSelf());  // confirmed once: never again
}

}  // namespace
