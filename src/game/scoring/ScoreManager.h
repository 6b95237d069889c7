#pragma once
// The attempt's score: damage points add up to the score, the ratio to the level's reference
// score gives the stars and the gauge, the score pays coins, and the best score per level is
// kept. Also holds the third-level difficulty adjustment and the attempt bonus.
#include <functional>
#include <vector>

#include "engine/core/Object.h"
#include "engine/ui/Widgets.h"

class PanelStar;

class ScoreManager : public engine::Component {
 public:
  static inline ScoreManager* Instance = nullptr;

  engine::Ref<engine::Text> txtScore;
  engine::Ref<engine::Text> txtBestScore;
  int curScore = 0;
  int coinEarned = 0;
  float maxScore = 100000000.f;
  int numberStar = 0;
  std::vector<float> rateStars;  // ratio for star i + 1, ascending
  engine::Ref<PanelStar> _panelStar;
  // Level select's decision (stars, level, played the highest unlocked level).
  std::function<void(int, int, bool)> CanNextLevel;
  bool bPlayMaxLevel = false;
  bool bShowSkip = false;
  bool bLowScore = false;

  // Base reference score of a level. The map manager fills this with its per-level table;
  // until it does, `maxScoreLevels` below is read (a missing entry reads 10, as a map without
  // its own reference score).
  static inline std::function<float(int)> MaxScoreLevel;
  std::vector<float> maxScoreLevels;

  void SetScore(int score);
  void ResetScore();
  void SyncCountLevel(int level);
  // maxScore adjusted for the level's index (the product is truncated before it is added).
  void InitMax(int level);

  // Read-only views for tests and the result screen.
  int bestScore() const { return _bestScore; }
  int countPlayLevel() const { return _countPlayLevel; }
  int scoreMore() const { return _scoreMore; }
  int scoreBonus() const { return _scoreBonus; }
  float ratio() const { return _ratio; }

  // Star count of a ratio against ascending thresholds (the last threshold met wins).
  static int StarsOf(float ratio, const std::vector<float>& thresholds);
  // Coins a score is worth: score / 5 rounded to the nearest integer.
  static int CoinsOf(int score);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  unsigned frameCalls() const override { return 0; }

 private:
  float BaseMax(int level) const;
  void ShowScore();
  void ShowBest();

  int _bestScore = 0;
  int _countPlayLevel = 0;
  int _scoreMore = 0;
  int _scoreBonus = 0;
  float _ratio = 0;
};
