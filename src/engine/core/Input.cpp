#include "engine/core/Input.h"

#include <algorithm>
#include <array>

namespace engine {
namespace {
std::vector<PointerEvent> g_events;
std::array<uint8_t, static_cast<size_t>(Key::Count)> g_held{}, g_down{}, g_up{};
Vec2 g_pos;
bool g_pointerHeld = false;
bool g_quit = false;
Vec2 g_stick;
bool g_focused = true;
bool g_focusChanged = false;
size_t Idx(Key k) {
  auto i = static_cast<size_t>(k);
  return i < g_held.size() ? i : 0;
}
}  // namespace

void Input::PushPointer(PointerEvent e) {
  if (g_events.capacity() < 64) g_events.reserve(64);
  g_events.push_back(e);
  g_pos = e.position;
  if (e.type == PointerEvent::Type::Down) g_pointerHeld = true;
  if (e.type == PointerEvent::Type::Up) g_pointerHeld = false;
}

void Input::PushKey(Key k, bool down) {
  size_t i = Idx(k);
  if (down) {
    if (!g_held[i]) g_down[i] = 1;
    g_held[i] = 1;
  } else {
    if (g_held[i]) g_up[i] = 1;
    g_held[i] = 0;
  }
}

void Input::PushStick(Vec2 axes) {
  g_stick = {std::clamp(axes.x, -1.f, 1.f), std::clamp(axes.y, -1.f, 1.f)};
}

void Input::PushFocus(bool focused) {
  if (focused != g_focused) g_focusChanged = true;
  g_focused = focused;
}

void Input::QuitRequested() { g_quit = true; }
const std::vector<PointerEvent>& Input::pointerEvents() { return g_events; }
bool Input::GetKeyDown(Key k) { return g_down[Idx(k)] != 0; }
bool Input::GetKey(Key k) { return g_held[Idx(k)] != 0; }
bool Input::GetKeyUp(Key k) { return g_up[Idx(k)] != 0; }
Vec2 Input::pointerPosition() { return g_pos; }
bool Input::pointerHeld() { return g_pointerHeld; }
bool Input::quitRequested() { return g_quit; }
Vec2 Input::stick() { return g_stick; }
bool Input::focused() { return g_focused; }
bool Input::focusChanged() { return g_focusChanged; }

void Input::EndFrame() {
  g_events.clear();
  g_down.fill(0);
  g_up.fill(0);
  g_focusChanged = false;
}

void Input::Reset() {
  EndFrame();
  g_held.fill(0);
  g_pointerHeld = false;
  g_quit = false;
  g_stick = {};
  g_focused = true;
}

}  // namespace engine
