#pragma once
// The star gauge shown while the ragdoll flies: a fill image for the score ratio and the star
// icons beside it, shown one by one as they are earned.
#include <vector>

#include "engine/core/Object.h"
#include "engine/ui/Widgets.h"

class PanelStar : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> tStars;  // star icons, in star order
  engine::Ref<engine::Image> imgFill;

  // Fill amount = rate (the image clamps it when drawn).
  void SetRate(float rate);
  // Shows the first `number` icons; never hides one.
  void SetStar(int number);
  // Hides every icon.
  void ResetScene();

  unsigned frameCalls() const override { return 0; }
};
