/*
 * Moves a byte value from one end to the other in unscaled time and hands each step to a callback.
 * Both Fade overloads first stop this component's tasks, so a new fade replaces the old one, whose
 * Complete is then not called.
 */
#include "game/presentation/Fader.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Registry.h"
#include "engine/core/Time.h"

using namespace engine;

void Fader::Fade(std::function<void(uint8_t)> cb, uint8_t _from, uint8_t to, float duration) {
  StopAllTasks();
  // Tested after the stop, so a call on an inactive object still ends the fade in progress.
  if (!gameObject()->activeInHierarchy()) return;
  StartTask(Run(std::move(cb), _from, to, duration, nullptr));
}

void Fader::Fade(std::function<void(uint8_t)> cb, uint8_t _from, uint8_t to, float duration,
                 std::function<void()> Complete) {
  StopAllTasks();
  StartTask(Run(std::move(cb), _from, to, duration, std::move(Complete)));
}

Task Fader::Run(std::function<void(uint8_t)> cb, uint8_t _from, uint8_t to, float duration,
                std::function<void()> Complete) {
  float dir = _from > to ? -1.f : 1.f;
  float span = std::fabs(float(to) - float(_from));
  float total = duration, remaining = duration;
  bool finished = false;
  while (!finished) {
    remaining -= Time::unscaledDeltaTime;
    if (remaining <= 0) {
      remaining = 0;
      finished = true;
    }
    // From 200 to 100 over 2 seconds with 0.5 left: 200 + 0.75 * 100 * -1 = 125. A zero duration
    // avoids the division and gives the end value.
    float v = total > 0 ? float(_from) + (total - remaining) / total * span * dir : float(to);
    if (finished) v = float(to);
    if (cb) cb(static_cast<uint8_t>(std::clamp(v, 0.f, 255.f)));
    co_await NextFrame();
  }
  if (Complete) Complete();
}

FB_REGISTER_COMPONENT(Fader) {}
