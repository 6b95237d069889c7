/*
 * Turns key and pad presses into pointer events and joystick input, once a frame. Awake adds a
 * system to the engine whose OnFrameBegin calls Poll, which handles focus first, then at most one
 * tap action, then steering. A tap spans two polls: Tap pushes the pointer down and remembers the
 * point, and the next Poll pushes the release there. OnDisable lets go of whatever is still held,
 * and OnDestroy takes the system off the engine.
 */
#include "game/screens/KeyControls.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Input.h"
#include "engine/core/Registry.h"
#include "engine/ui/UI.h"
#include "game/flow/BadLogic.h"

using namespace engine;

namespace {
bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}
bool AnyDown(std::initializer_list<Key> keys) {
  for (Key k : keys)
    if (Input::GetKeyDown(k)) return true;
  return false;
}
float g_stickDeadZone = 0.3f;
}  // namespace

// Opposite directions cancel to 0, and the stick counts only when the keys give 0. With a dead
// zone of 0.3, a stick at 0.65 gives 0.35 / 0.7 = 0.5, while 0.4 gives about 0.14, which rounds to
// 0.
float KeyControls::Steer() {
  float h = 0;
  if (Input::GetKey(Key::Left) || Input::GetKey(Key::PadLeft)) h -= 1;
  if (Input::GetKey(Key::Right) || Input::GetKey(Key::PadRight)) h += 1;
  float x = Input::stick().x;
  if (h == 0 && std::fabs(x) > g_stickDeadZone) {
    h = (x - std::copysign(g_stickDeadZone, x)) / (1 - g_stickDeadZone);
    // In halves: a stick's small wobbles would each be a change of the attempt's input.
    h = std::round(h * 2) / 2;
  }
  return h;
}

void KeyControls::Awake() {
  // The cap of 0.9 keeps the divisor 1 - g_stickDeadZone in Steer well above zero.
  g_stickDeadZone = std::clamp(stickDeadZone, 0.f, 0.9f);
  _system.owner = this;
  Engine::Get().AddSystem(&_system);
  _systemAdded = true;
}

void KeyControls::OnDestroy() {
  if (_systemAdded) Engine::Get().RemoveSystem(&_system);
  _systemAdded = false;
}

bool KeyControls::Tap(const std::vector<std::string>& paths) {
  UISystem& ui = UISystem::Get();
  for (const auto& p : paths) {
    auto at = ui.TapPoint(p);
    if (!at) continue;
    // Only a control that a tap there would reach: nothing lies over it.
    UIBehaviour* target = ui.PressTargetAt(*at);
    if (!target || !EndsWith(target->gameObject()->Path(), p)) continue;
    Input::PushPointer({PointerEvent::Type::Down, *at, 0});
    _tapAt = *at;
    _releasePending = true;
    return true;
  }
  return false;
}

void KeyControls::SteerJoystick() {
  float h = Steer();
  if (h != 0) {
    Joystick::Drive(true, h);
    _steering = true;
  } else if (_steering) {
    // Let go only what the keys held, so that a script's hold is left alone.
    Joystick::Drive(false, 0);
    _steering = false;
  }
}

void KeyControls::FollowFocus() {
  if (!Input::focusChanged()) return;
  if (!Input::focused()) {
    if (!BadLogic::pause) {
      BadLogic::PauseGame();
      // Set only when the pause was made here, so a game paused beforehand stays paused when the
      // focus returns.
      _pausedByFocus = true;
    }
  } else if (_pausedByFocus) {
    _pausedByFocus = false;
    if (BadLogic::pause) BadLogic::UnPauseGame();
  }
}

void KeyControls::Poll() {
  FollowFocus();
  // The press of the last tap lets go a frame later, as a finger would.
  if (_releasePending) {
    Input::PushPointer({PointerEvent::Type::Up, _tapAt, 0});
    _releasePending = false;
  } else if (AnyDown({Key::Return, Key::PadA})) {
    if (!Tap(strike)) Tap(confirm);
  } else if (Input::GetKeyDown(Key::Space)) {
    Tap(strike);
  } else if (AnyDown({Key::Escape, Key::PadB, Key::PadBack})) {
    Tap(back);
  }
  SteerJoystick();
}

void KeyControls::OnDisable() {
  // Poll no longer runs once disabled, so a held joystick or pointer would otherwise stay down.
  if (_steering) Joystick::Drive(false, 0);
  _steering = false;
  if (_releasePending) Input::PushPointer({PointerEvent::Type::Up, _tapAt, 0});
  _releasePending = false;
}

FB_REGISTER_COMPONENT(KeyControls) {
  t.Field("strike", &KeyControls::strike);
  t.Field("confirm", &KeyControls::confirm);
  t.Field("back", &KeyControls::back);
  t.Field("stickDeadZone", &KeyControls::stickDeadZone);
}
