#include "game/scoring/ScoreManager.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "engine/core/Registry.h"
#include "game/flow/BadLogic.h"
#include "game/flow/LevelData.h"
#include "game/flow/TaskUtil.h"
#include "game/scoring/PanelStar.h"

using namespace engine;

namespace {
// Integer part, toward zero, of a single-precision product.
// Toward zero, held inside the int range (a float past it has no int value).
int Trunc(float v) {
  if (!(v == v)) return 0;
  if (v >= 2147483648.f) return std::numeric_limits<int>::max();
  if (v <= -2147483648.f) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

// Decimal text without touching the heap for any score that fits in an int.
void SetNumber(Text* t, int v) {
  if (!t) return;
  char buf[16];
  int n = std::snprintf(buf, sizeof buf, "%d", v);
  t->text.assign(buf, (size_t)n);
}
}  // namespace

float ScoreManager::BaseMax(int level) const {
  if (MaxScoreLevel) return MaxScoreLevel(level);
  if (level >= 0 && level < (int)maxScoreLevels.size()) return maxScoreLevels[(size_t)level];
  return 10.f;
}

void ScoreManager::InitMax(int level) {
  maxScore = BaseMax(level);
  if (level <= 10)
    maxScore += 1;
  else if (level <= 20)
    maxScore += (float)Trunc(maxScore * 0.1f);
  else if (level <= 30)
    maxScore += (float)Trunc(maxScore * 0.15f);
  else
    maxScore += (float)Trunc(maxScore * 0.2f);
}

int ScoreManager::StarsOf(float ratio, const std::vector<float>& thresholds) {
  int n = 0;
  for (size_t i = 0; i < thresholds.size(); ++i)
    if (ratio >= thresholds[i]) n = (int)i + 1;
  return n;
}

int ScoreManager::CoinsOf(int score) { return (int)std::lround((double)score / 5.0); }

void ScoreManager::SetScore(int score) {
  // Points count only while an attempt runs: a body still moving under the result screen, or
  // after the level has moved on, scores nothing (and writes no best score).
  if (score != 0 && !BadLogic::playing) return;
  curScore += bLowScore ? Trunc((float)score * 0.8f) : score;
  ShowScore();

  _ratio = curScore == 0 ? 0.f : ((float)curScore + (float)_scoreBonus) / (maxScore + (float)_scoreMore);
  numberStar = StarsOf(_ratio, rateStars);
  if (auto* p = _panelStar.get()) {
    p->SetRate(_ratio);
    p->SetStar(numberStar);
  }

  if (curScore > _bestScore) {
    _bestScore = curScore;
    ShowBest();
    TaskUtil::SetInt(StoreKeys::BestScore(LevelData::CurLevel()), _bestScore);
  }
  coinEarned = CoinsOf(curScore);
}

void ScoreManager::ResetScore() {
  bLowScore = false;
  InitMax(LevelData::CurLevel());
  coinEarned = 0;
  curScore = 0;
  SetScore(0);
  _bestScore = TaskUtil::GetInt(StoreKeys::BestScore(LevelData::CurLevel()), 0);
  ShowBest();
  if (auto* p = _panelStar.get()) p->ResetScene();
}

void ScoreManager::SyncCountLevel(int level) {
  // The count of attempts comes from the store; it stops at the largest int.
  const int counted = LevelData::GetCountLevel(level);
  _countPlayLevel = counted < std::numeric_limits<int>::max() ? counted + 1 : counted;
  InitMax(level);
  int n = level + 1;
  float rate = n <= 5 ? 0.2f : n <= 10 ? 0.3f : n <= 15 ? 0.4f : 0.5f;
  if (n % 3 == 0) {
    _scoreMore = Trunc(maxScore * rate);
    _scoreBonus = Trunc(maxScore * ((float)_countPlayLevel * 0.05f));
  } else {
    _scoreMore = 0;
    _scoreBonus = 0;
  }
  LevelData::SetCountLevel(level, _countPlayLevel);
  bShowSkip = _countPlayLevel > 5;
}

void ScoreManager::ShowScore() { SetNumber(txtScore.get(), curScore); }
void ScoreManager::ShowBest() { SetNumber(txtBestScore.get(), _bestScore); }

void ScoreManager::Awake() {
  if (!Instance) Instance = this;
  if (auto* p = _panelStar.get()) {
    p->ResetScene();
    p->SetRate(0);
  }
}

void ScoreManager::Start() {
  InitMax(LevelData::CurLevel());
  _bestScore = TaskUtil::GetInt(StoreKeys::BestScore(LevelData::CurLevel()), 0);
  ShowBest();
  SetScore(0);
}

void ScoreManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

FB_REGISTER_COMPONENT(ScoreManager) {
  t.Field("txtScore", &ScoreManager::txtScore);
  t.Field("txtBestScore", &ScoreManager::txtBestScore);
  t.Field("rateStars", &ScoreManager::rateStars);
  // Content keys starting with an underscore are comments, so the gauge goes by "panelStar".
  t.Field("panelStar", &ScoreManager::_panelStar);
  t.Field("maxScoreLevels", &ScoreManager::maxScoreLevels);
  t.Operation("SetScore", &ScoreManager::SetScore);
  t.Operation("ResetScore", &ScoreManager::ResetScore);
  t.Operation("SyncCountLevel", &ScoreManager::SyncCountLevel);
}
