#pragma once
// A timed fade of a byte value in real time (it runs while the game is paused).
#include <cstdint>
#include <functional>

#include "engine/core/Object.h"

class Fader : public engine::Component {
 public:
  // Starts only when the object is active.
  void Fade(std::function<void(uint8_t)> cb, uint8_t _from, uint8_t to, float duration);
  // Starts whatever the object's state; Complete runs on the frame after the last value.
  void Fade(std::function<void(uint8_t)> cb, uint8_t _from, uint8_t to, float duration, std::function<void()> Complete);

  unsigned frameCalls() const override { return 0; }

 private:
  engine::Task Run(std::function<void(uint8_t)> cb, uint8_t _from, uint8_t to, float duration,
                   std::function<void()> Complete);
};
