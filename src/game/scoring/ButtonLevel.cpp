/*
 * Shows one level's state by switching child objects on and off, and passes taps to whoever set
 * cb. SetUnlock and SetCurrent both clear every look before showing one, so the last call wins.
 * Shake runs as a task that moves the button around a saved rest position, and both its end and
 * OnDisable put it back there.
 */
#include "game/scoring/ButtonLevel.h"

#include <cmath>

#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/ui/Widgets.h"

using namespace engine;

void ButtonLevel::Init(int id) {
  iD = id;
  for (auto& t : textLevel)
    if (auto* tx = t.get()) tx->text = std::to_string(id + 1);
}

void ButtonLevel::HideLooks() {
  for (auto& r : rects)
    if (auto* g = r.get()) g->SetActive(false);
}

void ButtonLevel::SetUnlock(bool b) {
  HideLooks();
  size_t i = b ? 0 : 1;
  if (i < rects.size())
    if (auto* g = rects[i].get()) g->SetActive(true);
}

void ButtonLevel::SetCurrent() {
  HideLooks();
  if (rects.size() > 2)
    if (auto* g = rects[2].get()) g->SetActive(true);
}

// Only switches icons on; a lower count than before leaves the earlier ones showing.
void ButtonLevel::SetStar(int n) {
  for (int i = 0; i < n && i < static_cast<int>(stars.size()); ++i)
    if (auto* g = stars[static_cast<size_t>(i)].get()) g->SetActive(true);
}

void ButtonLevel::Click() {
  if (cb) cb(iD);
}

void ButtonLevel::Shake() {
  // A second shake started mid-swing would save a displaced position as the rest position.
  if (_shaking) return;
  auto* r = GetComponent<UIRect>();
  if (!r) return;
  _restPos = r->anchoredPosition;
  StartTask(IeShake());
}

// Three quick swings sideways that die away, in real time (the list opens over a paused game
// too), then back to rest.
Task ButtonLevel::IeShake() {
  _shaking = true;
  constexpr float kSeconds = 0.36f, kAmplitude = 14.f, kSwings = 3.f;
  for (float t = 0; t < kSeconds; t += Time::unscaledDeltaTime) {
    if (auto* r = GetComponent<UIRect>()) {
      float fade = 1.f - t / kSeconds;
      // At t = 0.03 the sine is at its first peak and fade is about 0.92, so the button stands
      // about 12.8 units to the right.
      r->anchoredPosition = {_restPos.x + kAmplitude * fade * std::sin(t / kSeconds * kSwings * 6.2831853f), _restPos.y};
    }
    co_await NextFrame();
  }
  if (auto* r = GetComponent<UIRect>()) r->anchoredPosition = _restPos;
  _shaking = false;
}

void ButtonLevel::OnDisable() {
  // A shake cut short by the list closing leaves the button where it belongs.
  if (!_shaking) return;
  if (auto* r = GetComponent<UIRect>()) r->anchoredPosition = _restPos;
  // Left set, this flag would make every later Shake return at once.
  _shaking = false;
}

FB_REGISTER_COMPONENT(ButtonLevel) {
  t.Field("rects", &ButtonLevel::rects);
  t.Field("stars", &ButtonLevel::stars);
  t.Field("textLevel", &ButtonLevel::textLevel);
  t.Operation("Click", &ButtonLevel::Click);
}
