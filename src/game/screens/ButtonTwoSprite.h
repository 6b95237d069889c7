#pragma once
// A button image with two sprites: [0] for status true, [1] for false.
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace engine {
class Image;
}

class ButtonTwoSprite : public engine::Component {
 public:
  std::vector<std::string> sprs;
  engine::Ref<engine::Image> image;  // empty: the image on this object

  void _Status(bool status);
  void _StatusI(int status) { _Status(status != 0); }
  unsigned frameCalls() const override { return 0; }
};
