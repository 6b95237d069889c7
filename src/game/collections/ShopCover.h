#pragma once
// On a shop screen that shows the preview stage: the stage's camera draws under every canvas, so
// while the screen is up the screens beneath it (home, play, score) are put away, and they come
// back as they were when it closes.
#include <string>
#include <vector>

#include "engine/core/Object.h"

class ShopCover : public engine::Component {
 public:
  // Scene paths of what to put away ("Screens/Canvas/Home"); they live outside the shop's own
  // template, so they are found when the screen opens.
  std::vector<std::string> hide;

  void OnEnable() override;
  void OnDisable() override;
  unsigned frameCalls() const override { return 0; }

 private:
  std::vector<engine::Ref<engine::GameObject>> _hidden;
};
