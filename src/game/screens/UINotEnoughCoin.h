#pragma once
// The not-enough-coins dialog. At the first opening after install and then at every third one
// it offers a rewarded video that pays exactly the shortfall, when that is at most 800 coins.
// The opening count is stored ("CountVideoNotEnoughCoin").
#include <string>

#include "engine/core/Object.h"

namespace engine {
class Text;
}

class UINotEnoughCoin : public engine::Component {
 public:
  static constexpr int MAXVideo = 3;
  engine::Ref<engine::GameObject> ui;  // the panel
  engine::Ref<engine::Text> textCoinCur, textCoinNeed, textVideo;
  engine::Ref<engine::GameObject> btnVideo;

  int coinVideo() const { return _coinVideo; }
  bool videoOffered() const;

  void Show(const std::string& cur, const std::string& need, int e);
  void ClickVideo();
  void ClickExit();

  unsigned frameCalls() const override { return 0; }

 private:
  int _coinVideo = 0;
  int _countVideo = 0;
  bool _bClicked = false;
};
