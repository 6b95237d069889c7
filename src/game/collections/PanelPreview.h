#pragma once
// A skin shop's price and name panel: the coin price (a buy button), the video price (a watch
// button), the level lock and the choose button, with the skin's name.
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace engine {
class Text;
}

class PanelPreview : public engine::Component {
 public:
  // 0 coin price, 1 video price, 2 level lock, 3 choose button.
  std::vector<engine::Ref<engine::GameObject>> rects;
  engine::Ref<engine::Text> textName, textLevel, textCoin, textVideo;

  void ShowCoin(bool b, const std::string& text);
  void ShowVideo(bool b, const std::string& text);
  void ShowLock(bool b, const std::string& level);
  void ShowChoose(bool b);
  void SetName(const std::string& s);

  // What is showing (for tests and the screen's own checks).
  bool shown(int piece) const;

  unsigned frameCalls() const override { return 0; }

 private:
  void Piece(int i, bool b);
};
