#pragma once
// The loading overlay over the game scene while it is reset between attempts: it asks the
// advert gate for an interstitial (except after every other failed attempt), waits for the
// advert to close, then fades out and closes the result screen.
#include <cstdint>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class Image;
}
class Fader;

class UILoading : public engine::Component {
 public:
  engine::Ref<Fader> _fader;
  engine::Ref<engine::Image> _image;
  engine::Color _color32 = engine::Color::white();  // only the alpha changes
  int countLose = 0;                                // failed attempts counted toward the next advert

  void Show();
  void ShowAdsDone(bool result);

  unsigned frameCalls() const override { return 0; }

 private:
  void SetAlpha(uint8_t a);
  engine::Task IeClose();
  void FadeDone();
};
