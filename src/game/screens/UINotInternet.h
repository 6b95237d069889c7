#pragma once
// A plain notice (no connection, or no video to show). It pauses the game while it is open;
// closing it gives back the pause state it found: over the paused result screen the game stays
// paused, in flight it resumes (a held slow motion with it).
#include <string>

#include "engine/core/Object.h"

class UINotInternet : public engine::Component {
 public:
  void Show();
  void Hide();

  unsigned frameCalls() const override { return 0; }

 private:
  std::string ScreenName() const;
  bool _bOpen = false;
  bool _bPausedBefore = false;
};
