// Score, stars, coins, the best score and the third-level adjustment, on the real score HUD.
#include "GameFixture.h"
#include "game/flow/LevelData.h"
#include "game/flow/TaskUtil.h"
#include "game/scoring/PanelStar.h"
#include "game/scoring/ScoreManager.h"

using namespace engine;

namespace {
class Score : public SoundRecordingTest {
 protected:
  void SetUp() override {
    SoundRecordingTest::SetUp();
    root = Spawn("Managers/Score");
    sm = root->GetComponent<ScoreManager>();
    ASSERT_NE(sm, nullptr);
    ASSERT_EQ(ScoreManager::Instance, sm);
    sm->rateStars = {0.3f, 0.6f, 1.0f};
    sm->maxScoreLevels.assign(40, 100.f);
    BadLogic::playing = true;  // points count only during an attempt
  }
  void TearDown() override {
    BadLogic::playing = false;
    ScoreManager::MaxScoreLevel = nullptr;
    SoundRecordingTest::TearDown();
  }
  int StarsShown() const {
    int n = 0;
    for (auto& s : sm->_panelStar->tStars) n += s->activeSelf() ? 1 : 0;
    return n;
  }
  GameObject* root = nullptr;
  ScoreManager* sm = nullptr;
};
}  // namespace

TEST_F(Score, ReferenceScoreByLevelIndex) {
  struct Case {
    int level;
    float base;
    float expected;
  } cases[] = {
      {0, 100, 101}, {10, 100, 101},                 // up to index 10: + 1
      {11, 100, 110}, {20, 255, 280},                // 11..20: + int(10 %)
      {21, 100, 115}, {30, 333, 382},                // 21..30: + int(15 %)
      {31, 100, 120}, {120, 777, 932},               // 31 on: + int(20 %)
  };
  for (auto& c : cases) {
    sm->maxScoreLevels.assign(200, 0.f);
    sm->maxScoreLevels[(size_t)c.level] = c.base;
    sm->InitMax(c.level);
    EXPECT_EQ(sm->maxScore, c.expected) << "level index " << c.level;
  }
  // The map manager's table wins over the stand-in list.
  ScoreManager::MaxScoreLevel = [](int level) { return level == 11 ? 50.f : 0.f; };
  sm->InitMax(11);
  EXPECT_EQ(sm->maxScore, 55.f);
}

TEST_F(Score, PointsStarsGaugeAndCoins) {
  LevelData::SetCurLevel(0);
  sm->ResetScore();  // reference 101
  EXPECT_EQ(sm->curScore, 0);
  EXPECT_EQ(sm->numberStar, 0);
  EXPECT_EQ(StarsShown(), 0);

  struct Step {
    int points, score, stars, coins;
  } steps[] = {
      {12, 12, 0, 2},    // 12 / 5 = 2.4
      {1, 13, 0, 3},     // 2.6
      {18, 31, 1, 6},    // 31 / 101 >= 0.3
      {30, 61, 2, 12},   // >= 0.6
      {40, 101, 3, 20},  // exactly the reference: all three
      {0, 101, 3, 20},
  };
  for (auto& s : steps) {
    sm->SetScore(s.points);
    EXPECT_EQ(sm->curScore, s.score);
    EXPECT_EQ(sm->numberStar, s.stars) << "at " << s.score;
    EXPECT_EQ(StarsShown(), s.stars);
    EXPECT_EQ(sm->coinEarned, s.coins);
    EXPECT_FLOAT_EQ(sm->_panelStar->imgFill->fillAmount, (float)s.score / 101.f);
  }
  EXPECT_EQ(sm->txtScore->text, "101");

  sm->ResetScore();
  EXPECT_EQ(sm->curScore, 0);
  EXPECT_EQ(sm->coinEarned, 0);
  EXPECT_EQ(StarsShown(), 0) << "a new attempt hides every star";
  EXPECT_EQ(sm->txtBestScore->text, "101");
}

TEST_F(Score, StarsAreTheLastThresholdMet) {
  // Thresholds need not be met in order: the last one met decides.
  EXPECT_EQ(ScoreManager::StarsOf(0.5f, {0.3f, 0.6f, 0.4f}), 3);
  EXPECT_EQ(ScoreManager::StarsOf(0.35f, {0.3f, 0.6f, 0.4f}), 1);
  EXPECT_EQ(ScoreManager::StarsOf(0.f, {0.f, 0.5f, 1.f}), 1);
  EXPECT_EQ(ScoreManager::StarsOf(2.f, {}), 0);
}

TEST_F(Score, ThirdLevelAdjustmentAndAttemptBonus) {
  // Level number 3 (index 2), reference 100 + 1 = 101.
  sm->SyncCountLevel(2);
  EXPECT_EQ(sm->countPlayLevel(), 1);
  EXPECT_EQ(sm->scoreMore(), 20);   // int(101 x 0.2)
  EXPECT_EQ(sm->scoreBonus(), 5);   // int(101 x 0.05)
  EXPECT_EQ(TaskUtil::GetInt("GetCountLevel_2"), 1);
  sm->SyncCountLevel(2);
  EXPECT_EQ(sm->countPlayLevel(), 2);
  EXPECT_EQ(sm->scoreBonus(), 10);  // int(101 x 0.1)
  EXPECT_FALSE(sm->bShowSkip);
  for (int i = 0; i < 4; ++i) sm->SyncCountLevel(2);
  EXPECT_EQ(TaskUtil::GetInt("GetCountLevel_2"), 6);
  EXPECT_TRUE(sm->bShowSkip) << "more than five counted attempts";

  // The adjustment enters the ratio, but no hit at all still means no star.
  LevelData::SetCurLevel(2);
  sm->ResetScore();
  EXPECT_EQ(sm->scoreBonus(), 30) << "a new attempt keeps the adjustment";
  EXPECT_EQ(sm->ratio(), 0.f);
  EXPECT_EQ(sm->numberStar, 0);
  sm->SetScore(6);  // (6 + 30) / (101 + 20) = 0.297...
  EXPECT_EQ(sm->numberStar, 0);
  sm->SetScore(1);  // 37 / 121 = 0.305...
  EXPECT_EQ(sm->numberStar, 1);

  // Level number 4 and 5: no adjustment. Later brackets use bigger rates.
  sm->SyncCountLevel(3);
  EXPECT_EQ(sm->scoreMore(), 0);
  EXPECT_EQ(sm->scoreBonus(), 0);
  sm->SyncCountLevel(8);  // number 9: rate 0.3
  EXPECT_EQ(sm->scoreMore(), 30);
  sm->SyncCountLevel(14);  // number 15: rate 0.4 of 110
  EXPECT_EQ(sm->scoreMore(), 44);
  sm->SyncCountLevel(17);  // number 18: rate 0.5 of 110
  EXPECT_EQ(sm->scoreMore(), 55);
}

TEST_F(Score, AttemptCountAtTheLargestIntStaysThere) {
  // A stored count at the top (a hand edit, a very long life) neither wraps nor makes the bonus
  // pass the int range.
  TaskUtil::SetInt("GetCountLevel_2", 2147483647);
  sm->SyncCountLevel(2);
  EXPECT_EQ(sm->countPlayLevel(), 2147483647);
  EXPECT_EQ(TaskUtil::GetInt("GetCountLevel_2"), 2147483647);
  EXPECT_EQ(sm->scoreBonus(), 2147483647);
}

TEST_F(Score, FanScoresEightyPercentUntilTheAttemptEnds) {
  sm->ResetScore();
  sm->bLowScore = true;
  sm->SetScore(7);
  EXPECT_EQ(sm->curScore, 5);
  sm->SetScore(-7);  // truncated toward zero
  EXPECT_EQ(sm->curScore, 0);
  sm->ResetScore();
  EXPECT_FALSE(sm->bLowScore);
  sm->SetScore(7);
  EXPECT_EQ(sm->curScore, 7);
}

TEST_F(Score, BestScoreIsStoredTheMomentItIsBeaten) {
  LevelData::SetCurLevel(0);
  TaskUtil::SetInt("0BESTSCORE", 20);
  sm->ResetScore();
  EXPECT_EQ(sm->bestScore(), 20);
  sm->SetScore(15);
  EXPECT_EQ(TaskUtil::GetInt("0BESTSCORE"), 20);
  sm->SetScore(10);
  EXPECT_EQ(TaskUtil::GetInt("0BESTSCORE"), 25) << "stored during the attempt";
  EXPECT_EQ(sm->txtBestScore->text, "25");

  // Another level keeps its own best score; a lower attempt never lowers it.
  LevelData::SetCurLevel(7);
  sm->ResetScore();
  EXPECT_EQ(sm->bestScore(), 0);
  sm->SetScore(3);
  EXPECT_EQ(TaskUtil::GetInt("7BESTSCORE"), 3);
  EXPECT_EQ(TaskUtil::GetInt("0BESTSCORE"), 25);
}

TEST_F(Score, SceneStartLoadsTheLevelAndShowsZero) {
  LevelData::SetCurLevel(1);
  TaskUtil::SetInt("1BESTSCORE", 42);
  Frames(1);  // first active
  EXPECT_EQ(sm->maxScore, 101.f);
  EXPECT_EQ(sm->bestScore(), 42);
  EXPECT_EQ(sm->txtBestScore->text, "42");
  EXPECT_EQ(sm->txtScore->text, "0");
  EXPECT_EQ(sm->_panelStar->imgFill->fillAmount, 0.f);
  EXPECT_EQ(StarsShown(), 0);
}
