#pragma once
// A plain notice (no connection, or no video to show). It pauses the game while it is open;
// closing it always resumes the game.
#include <string>

#include "engine/core/Object.h"

class UINotInternet : public engine::Component {
 public:
  void Show();
  void Hide();

  unsigned frameCalls() const override { return 0; }

 private:
  std::string ScreenName() const;
};
