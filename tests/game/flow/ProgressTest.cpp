// Maps and progression: the per-level tables, the reference score, the pass decision, the
// attempt count with the third-level adjustment, and the bonus maps' turn across restarts.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "engine/core/JsonText.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"
#include "engine/render/SpriteRenderer.h"
#include "game/flow/BlackHoleControl.h"
#include "game/flow/LevelBonusManager.h"
#include "game/flow/LevelData.h"
#include "game/flow/MapConfigScript.h"
#include "game/flow/MapManager.h"
#include "game/flow/TaskUtil.h"
#include "game/scoring/ButtonLevel.h"
#include "game/scoring/LevelManager.h"
#include "game/scoring/ScoreManager.h"
#include "game/screens/GUIManager.h"

using namespace engine;

namespace {

// A shipped level map's reference score, read from its file (the level tables set these when the
// levels are balanced, so the tests read them rather than repeat them).
float ShippedMaxScore(int map) {
  const std::string path = std::string(FB_CONTENT_DIR) + "/resources/Maps/Level" + std::to_string(map) + ".json";
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  const Json root = ParseJsonText(text.str(), path);
  for (const Json& c : root.at("components"))
    if (c.value("type", "") == "MapConfigScript") return c.at("maxScore").get<float>();
  ADD_FAILURE() << path << ": no MapConfigScript";
  return 0;
}

class Progress : public GameTest {
 protected:
  // The game scene's pieces this needs: score keeper, screen flow, maps and level select.
  void Build(std::vector<std::string> maps, std::vector<int> starsNeeded, int buttons) {
    GameObject* go = GameObject::Create("Managers");
    go->SetActive(false);
    score = go->AddComponent<ScoreManager>();
    score->rateStars = {0.3f, 0.6f, 0.9f};
    gui = go->AddComponent<GUIManager>();
    maps_ = go->AddComponent<MapManager>();
    maps_->Maps = std::move(maps);
    maps_->starNeedNextLeves = std::move(starsNeeded);
    level = go->AddComponent<LevelManager>();
    GameObject* root = GameObject::Create("Buttons", &go->transform);
    for (int i = 0; i < buttons; ++i) GameObject::Create("B" + std::to_string(i), &root->transform)->AddComponent<ButtonLevel>();
    level->root = root->ref();
    go->SetActive(true);
    Frames(1);
  }
  static std::vector<std::string> Shipped(int n) {
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i) v.push_back("Maps/Level" + std::to_string(i % 12));
    return v;
  }
  ScoreManager* score = nullptr;
  GUIManager* gui = nullptr;
  MapManager* maps_ = nullptr;
  LevelManager* level = nullptr;
};

TEST_F(Progress, TablesComeFromTheMapsAndAMissingScoreReadsTen) {
  Build({"Maps/Level0", "Maps/Level1", "Maps/Bonus0"}, {1, 1, 1}, 3);
  EXPECT_EQ(maps_->maxLevel, 3);
  EXPECT_FLOAT_EQ(maps_->maxScoreLevels[0], ShippedMaxScore(0));
  EXPECT_FLOAT_EQ(maps_->maxScoreLevels[1], ShippedMaxScore(1));
  EXPECT_GT(ShippedMaxScore(0), 10);
  EXPECT_FLOAT_EQ(maps_->maxScoreLevels[2], 10);  // its maxScore is 0
  EXPECT_FLOAT_EQ(maps_->maxScoreLevels[3], 0);   // past the maps
  EXPECT_FLOAT_EQ(maps_->maxScoreLevels[299], 0);
  EXPECT_EQ(maps_->modePlays[0], ModePlay::Normal);
  // Level 0's map is built when level select starts.
  ASSERT_NE(maps_->_currentMap.get(), nullptr);
  EXPECT_EQ(maps_->_currentMap->gameObject()->name, "Level0");
}

TEST_F(Progress, CreateMapPastTheLastLevelBuildsTheLastMap) {
  Build({"Maps/Level0", "Maps/Level1", "Maps/Level2"}, {1, 1, 1}, 3);
  maps_->DestroyMap();
  maps_->CreateMap(60);
  EXPECT_EQ(maps_->indexMap(), 2);
  ASSERT_NE(maps_->_currentMap.get(), nullptr);
  EXPECT_EQ(maps_->_currentMap->gameObject()->name, "Level2");
}

TEST_F(Progress, AStoredLevelPastTheLastMapPlaysTheLastLevelThroughout) {
  LevelData::SetCurLevel(999);
  LevelData::SetMaxLevelUnlocked(999);
  Build(Shipped(6), std::vector<int>(6, 1), 6);
  EXPECT_EQ(LevelData::CurLevel(), 5);
  EXPECT_EQ(LevelData::MaxLevelUnlocked(), 5);
  EXPECT_EQ(maps_->indexMap(), 5);
  EXPECT_EQ(level->curLevel, 5) << "the level list marks the last level as current";
  EXPECT_TRUE(score->bPlayMaxLevel);
  EXPECT_EQ(LevelData::GetCountLevel(5), 1) << "the attempt counts on the last level";
  EXPECT_EQ(TaskUtil::GetInt(StoreKeys::CountLevel(999), -1), -1);
  score->ResetScore();
  EXPECT_FLOAT_EQ(score->maxScore, maps_->maxScoreLevels[5] + 1) << "the last level's reference score";
  BadLogic::playing = true;
  score->SetScore(3);
  EXPECT_EQ(TaskUtil::GetInt(StoreKeys::BestScore(5), -1), 3);
  EXPECT_EQ(TaskUtil::GetInt(StoreKeys::BestScore(999), -1), -1);
}

TEST_F(Progress, ReferenceScoreByLevelIndex) {
  Build(Shipped(32), std::vector<int>(32, 1), 32);
  struct Case {
    int level;
    float expected;
  };
  // Level i uses map i % 12. Up to index 10 one point is added; then 10 %, 15 %, 20 % (truncated).
  auto m = [](int map) { return ShippedMaxScore(map); };
  auto part = [](float base, float share) { return std::trunc(base * share); };
  for (Case c : {Case{10, m(10) + 1}, Case{11, m(11) + part(m(11), 0.1f)}, Case{20, m(8) + part(m(8), 0.1f)},
                 Case{21, m(9) + part(m(9), 0.15f)}, Case{30, m(6) + part(m(6), 0.15f)},
                 Case{31, m(7) + part(m(7), 0.2f)}}) {
    score->InitMax(c.level);
    EXPECT_FLOAT_EQ(score->maxScore, c.expected) << "level " << c.level;
  }
}

TEST_F(Progress, ThirdLevelsAreHarderAndEasedByEachAttempt) {
  Build(Shipped(12), std::vector<int>(12, 1), 12);
  LevelData::SetMaxLevelUnlocked(2);
  level->CheckLevelPlay(2);  // level number 3, the highest unlocked one
  EXPECT_EQ(score->countPlayLevel(), 1);
  const float ref = ShippedMaxScore(2) + 1;  // the map's reference, plus one
  EXPECT_FLOAT_EQ(score->maxScore, ref);
  EXPECT_EQ(score->scoreMore(), static_cast<int>(ref * 0.2f));    // 20 %
  EXPECT_EQ(score->scoreBonus(), static_cast<int>(ref * 0.05f));  // 5 % for the first attempt
  level->CheckLevelPlay(2);
  EXPECT_EQ(score->countPlayLevel(), 2);
  EXPECT_EQ(score->scoreBonus(), static_cast<int>(ref * 0.1f));  // 10 %
  level->CheckLevelPlay(3);           // not the highest unlocked: no count, no skip offer
  EXPECT_FALSE(score->bPlayMaxLevel);
  EXPECT_FALSE(score->bShowSkip);
  EXPECT_EQ(LevelData::GetCountLevel(3), 0);
}

TEST_F(Progress, PassDecision) {
  Build(Shipped(6), {1, 2, 1, 1, 1, 1}, 6);
  struct Case {
    const char* what;
    int cur, maxUnlocked, star;
    bool playMax;
    bool passed;
    int curAfter, maxAfter;
  };
  for (Case c : {Case{"one star where two are needed", 1, 1, 1, true, false, 1, 1},
                 Case{"enough on the highest level", 1, 1, 2, true, true, 2, 2},
                 Case{"an older level", 0, 3, 1, false, true, 1, 3},
                 Case{"highest level 4 unlocks 5", 4, 4, 3, true, true, 5, 5},
                 Case{"the last level keeps the player on it", 5, 5, 3, true, true, 5, 5}}) {
    LevelData::SetCurLevel(c.cur);
    LevelData::SetMaxLevelUnlocked(c.maxUnlocked);
    int countBefore = LevelData::GetCountLevel(c.curAfter);
    gui->bLoadNewLevel = !c.passed;
    ASSERT_TRUE(score->CanNextLevel);
    score->CanNextLevel(c.star, c.cur, c.playMax);
    EXPECT_EQ(gui->bLoadNewLevel, c.passed) << c.what;
    EXPECT_EQ(LevelData::CurLevel(), c.curAfter) << c.what;
    EXPECT_EQ(LevelData::MaxLevelUnlocked(), c.maxAfter) << c.what;
    EXPECT_EQ(level->curLevel, c.curAfter) << c.what;
    // The refresh counts an attempt when the now current level is the highest unlocked one.
    EXPECT_EQ(LevelData::GetCountLevel(c.curAfter), countBefore + (c.curAfter == c.maxAfter ? 1 : 0)) << c.what;
  }
}

TEST_F(Progress, LevelListJumpsOnlyToUnlockedLevels) {
  Build(Shipped(6), std::vector<int>(6, 1), 6);
  LevelData::SetMaxLevelUnlocked(2);
  level->SyncLevel(false);
  level->CbButton(4);  // locked
  EXPECT_EQ(LevelData::CurLevel(), 0);
  EXPECT_FALSE(gui->bLoadNewLevel);
  level->CbButton(2);
  EXPECT_EQ(LevelData::CurLevel(), 2);
  ASSERT_NE(maps_->_currentMap.get(), nullptr);
  Frames(1);
  EXPECT_EQ(maps_->indexMap(), 2);
  EXPECT_FALSE(gui->bLoadNewLevel);  // consumed by the map change
  // Choosing the highest unlocked level counted its attempt twice.
  EXPECT_EQ(LevelData::GetCountLevel(2), 2);
}

class Bonus : public GameTest {
 protected:
  LevelBonusManager* Make() {
    GameObject* go = GameObject::Create("Bonus");
    go->SetActive(false);
    auto* b = go->AddComponent<LevelBonusManager>();
    b->goLevels = {"Maps/Bonus0", "Maps/Bonus1", "Maps/Bonus2"};
    go->SetActive(true);
    return b;
  }
  static std::string Prepared(LevelBonusManager* b) {
    auto* m = b->mapConfig.get();
    return m ? m->gameObject()->name : "";
  }
  // An attempt that opens the hole (with the choice panel, so nothing continues by itself).
  void UseHole(LevelBonusManager* b) {
    b->Show([] {}, true);
    BadLogic::UnPauseGame();
  }
};

TEST_F(Bonus, MapsAreUsedInTurnAndTheTurnSurvivesARestart) {
  auto* b = Make();
  EXPECT_EQ(Prepared(b), "Bonus0");
  b->ResetScene();  // no hole in this attempt: the same map stays prepared
  Frames(1);
  EXPECT_EQ(Prepared(b), "Bonus0");
  std::vector<std::string> used;
  for (int i = 0; i < 4; ++i) {
    used.push_back(Prepared(b));
    UseHole(b);
    b->ResetScene();
    Frames(1);
  }
  EXPECT_EQ(used, (std::vector<std::string>{"Bonus0", "Bonus1", "Bonus2", "Bonus0"}));
  EXPECT_EQ(TaskUtil::GetInt(StoreKeys::IdMapHole, -1), 1);
  Object::DestroyImmediate(b->gameObject());
  Restart();
  auto* again = Make();
  EXPECT_EQ(again->idMapHole, 1);
  EXPECT_EQ(Prepared(again), "Bonus1");
}

TEST_F(Bonus, TheHoleOpensSwallowsIntoTheBonusMapAndComesBackToFullStrength) {
  GameObject* hole = GameObject::Create("Hole");
  GameObject* circle = GameObject::Create("Circle", &hole->transform);
  auto* sprite = circle->AddComponent<SpriteRenderer>();
  sprite->sprite = "fx/black_hole";
  auto* bh = hole->AddComponent<BlackHoleControl>();
  bh->tCircle = Ref<Transform>(&circle->transform, circle->aliveToken());
  bh->fSpeedLocal = 0.1f;
  bh->fSpeed = 0.05f;
  GameObject* go = GameObject::Create("Bonus");
  go->SetActive(false);
  auto* b = go->AddComponent<LevelBonusManager>();
  b->goLevels = {"Maps/Bonus0"};
  b->blackHoleControl = bh->ref<BlackHoleControl>();
  go->SetActive(true);
  EXPECT_FALSE(hole->activeSelf());  // hidden until the hole opens

  int opened = 0;
  b->Show([&] { ++opened; }, false);  // the item's hole: no choice panel, continues by itself
  EXPECT_TRUE(hole->activeSelf());
  EXPECT_FLOAT_EQ(engine::Time::timeScale, 0.f);
  Frames(5);
  EXPECT_EQ(opened, 0);
  EXPECT_LT(circle->transform.localScale().x, 1.f);
  Frames(10);  // the circle has reached full size
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(b->bShowMaped());
  // 0.1 s later the hole swallows: strength 0.5 -> 0, then 0.5 s, then back up to 0.5.
  float lowest = 1;
  for (int i = 0; i < 80; ++i) {
    Frames(1);
    lowest = std::min(lowest, sprite->distortionStrength);
  }
  EXPECT_FLOAT_EQ(lowest, 0.f);
  EXPECT_FLOAT_EQ(sprite->distortionStrength, 0.5f);
  ASSERT_NE(b->mapConfig.get(), nullptr);
  EXPECT_TRUE(b->mapConfig->gameObject()->activeSelf());
}

}  // namespace
