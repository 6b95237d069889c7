#pragma once
// The result screen over the paused game: stores the level's stars, hands them to level select,
// says whether the level was completed and pays the attempt's coins, with the multiply-by-video
// and skip-by-video offers.
#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class Animator;
class Text;
class Image;
class Button;
}  // namespace engine

class UIWin : public engine::Component {
 public:
  static inline UIWin* Instance = nullptr;

  engine::Ref<engine::Animator> animator;
  engine::Ref<engine::Text> textScore;
  std::vector<engine::Ref<engine::GameObject>> rects;
  engine::Ref<engine::Text> textTitle;
  engine::Ref<engine::Image> imgBg;
  std::vector<engine::Color> _colors;
  engine::Ref<engine::Text> textCoin;
  engine::Ref<engine::GameObject> imgCoin;
  engine::Ref<engine::Text> textCoinRandom;
  engine::Ref<engine::Button> btnCoin;
  engine::Ref<engine::GameObject> blockVideo;
  engine::Ref<engine::Button> btnExit;
  engine::Ref<engine::GameObject> btnSkip;
  // What only makes sense with coins to multiply (the cycling multiplier, the "+coins" line):
  // hidden with the multiply button after an attempt that earned nothing.
  std::vector<engine::Ref<engine::GameObject>> videoOffer;
  int coinX = 0;


  void Show(int score, int coins, int stars);
  void StarDone();
  void RandomCoinNext(int value);
  void ClickCoin();
  void ClickExit();
  // Pays what the exit pays, once per opening (the run code's replay control leaves this way).
  void TakeCoins();
  void ClickSkip();
  void ShowSkip();
  void HideSkip();

  int coinBase() const { return _coinBase; }
  int curStar() const { return _curStar; }
  bool bLose() const { return _bLose; }
  bool bX2() const { return _bX2; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;
  unsigned frameCalls() const override { return kUpdate; }

 private:
  void _ExitNow();
  void ReplayLabel();
  void Close();
  void SetLabel(const std::string& s);
  void SetCoinButton(bool on);
  void SetExitShown(bool on);
  void ShowVideoOffer(bool on);
  void Video(std::function<void(bool)> cb);
  int _coinBase = 0;
  int _curStar = 0;
  bool _bLose = false;
  bool _bX2 = true;
  bool _bPlay = false;
  bool _bClickSkip = false;
  bool _bShowSkipButton = false;
};
