/*
 * Drains SDL's event queue and turns each event it handles into a call on Input. PumpEvents hands
 * every event to HandleEvent, which converts window positions to canvas positions through the
 * display and sends keys and buttons through the two mapping functions. Controllers live in a
 * small table of open handles that the device events and the open and close functions share. One
 * stick value serves the whole table, so an axis event from one pad changes the same vector as
 * another's.
 */
#include "engine/app/EventPump.h"

#include <SDL.h>

#include <array>
#include <cmath>

#include "engine/core/Display.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// Letters, digits and function keys are mapped by offset, so Key must keep A to Z, Num0 to Num9
// and F1 to F12 in unbroken order: SDLK_c is 2 past SDLK_a and becomes Key::A + 2. Keys outside
// the table become Key::Unknown, which HandleEvent still pushes.
Key MapKey(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
  switch (k) {
    case SDLK_SPACE: return Key::Space;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Return;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    default: return Key::Unknown;
  }
}

Key MapButton(uint8_t b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return Key::PadA;
    case SDL_CONTROLLER_BUTTON_B: return Key::PadB;
    case SDL_CONTROLLER_BUTTON_X: return Key::PadX;
    case SDL_CONTROLLER_BUTTON_Y: return Key::PadY;
    case SDL_CONTROLLER_BUTTON_BACK: return Key::PadBack;
    case SDL_CONTROLLER_BUTTON_START: return Key::PadStart;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return Key::PadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return Key::PadRight;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return Key::PadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return Key::PadDown;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return Key::PadShoulderL;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return Key::PadShoulderR;
    default: return Key::Unknown;
  }
}

// The open controllers, by joystick instance id (a handful at most).
constexpr int kMaxPads = 4;
// A slot is free when c is null. The table owns the handle until ClosePad or CloseGameControllers
// closes it.
struct Pad {
  SDL_GameController* c = nullptr;
  SDL_JoystickID id = -1;
};
std::array<Pad, kMaxPads> g_pads;
// Kept between events because SDL reports one axis at a time: a change in x is pushed together
// with the last known y.
Vec2 g_stick;

// Takes SDL's device index, which shifts as devices come and go, and stores the lasting instance
// id instead. With four pads open, a fifth finds no free slot and is ignored.
void OpenPad(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  // The start-up scan and SDL's own "added" event can both report the same pad. The whole table is
  // searched before a slot is taken, since a free slot may come before the one that already holds
  // it.
  for (auto& p : g_pads)
    if (p.c && p.id == id) return;
  for (auto& p : g_pads) {
    if (p.c) continue;
    p.c = SDL_GameControllerOpen(deviceIndex);
    if (!p.c) {
      Log::Warning(std::string("game controller: cannot open: ") + SDL_GetError());
      return;
    }
    p.id = id;
    return;
  }
}

void ClosePad(SDL_JoystickID id) {
  for (auto& p : g_pads) {
    if (!p.c || p.id != id) continue;
    SDL_GameControllerClose(p.c);
    p = Pad{};
    // A pad pulled out while its stick is tilted sends no final centring event, so without this
    // push the last tilt would stay in force.
    g_stick = {};
    Input::PushStick(g_stick);
  }
}

// The 16-bit range is lopsided, so each side has its own divisor: 32767 gives exactly 1 and -32768
// exactly -1.
float Axis(int16_t v) { return v >= 0 ? static_cast<float>(v) / 32767.f : static_cast<float>(v) / 32768.f; }

void ToggleFullscreen(uint32_t windowId) {
  SDL_Window* w = SDL_GetWindowFromID(windowId);
  if (!w) return;
  // The window's own flags are asked, so no separate state can drift from them. The desktop
  // full-screen flag contains the SDL_WINDOW_FULLSCREEN bit, so this test sees it too.
  bool full = (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN) != 0;
  if (SDL_SetWindowFullscreen(w, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
    Log::Warning(std::string("full screen: ") + SDL_GetError());
}

}  // namespace

void OpenGameControllers() {
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER) && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    Log::Info(std::string("no game controllers: ") + SDL_GetError());
    return;
  }
  for (int i = 0; i < SDL_NumJoysticks(); ++i) OpenPad(i);
}

void CloseGameControllers() {
  // Handles are closed before their subsystem shuts down, and the table is then emptied so that no
  // closed handle is left to be used again.
  for (auto& p : g_pads)
    if (p.c) SDL_GameControllerClose(p.c);
  g_pads = {};
  g_stick = {};
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// Sets quit to true but never back to false, so the caller must initialise it. With a null
// display, positions pass through in window units.
void HandleEvent(const SDL_Event& e, Display* display, bool& quit) {
  auto toCanvas = [&](float x, float y) { return display ? display->WindowToCanvas({x, y}) : Vec2{x, y}; };
  switch (e.type) {
    case SDL_QUIT: quit = true; break;
    case SDL_MOUSEBUTTONDOWN:
      // SDL also reports touches as mouse events with this special id. They are skipped here and
      // below, or one tap would arrive both as the mouse and as a finger.
      if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
        Input::PushPointer({PointerEvent::Type::Down, toCanvas(e.button.x, e.button.y), 0});
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
        Input::PushPointer({PointerEvent::Type::Up, toCanvas(e.button.x, e.button.y), 0});
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID)
        Input::PushPointer({PointerEvent::Type::Move, toCanvas(e.motion.x, e.motion.y), 0});
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
      // Touch coordinates are normalised to the window.
      int w = 1280, h = 720;
      // The preset size stands in when the window can't be found; a touch at 0.5, 0.5 would then
      // land at 640, 360.
      if (SDL_Window* win = SDL_GetWindowFromID(e.tfinger.windowID)) SDL_GetWindowSize(win, &w, &h);
      Vec2 p = toCanvas(e.tfinger.x * static_cast<float>(w), e.tfinger.y * static_cast<float>(h));
      auto type = e.type == SDL_FINGERDOWN ? PointerEvent::Type::Down
                  : e.type == SDL_FINGERUP ? PointerEvent::Type::Up
                                           : PointerEvent::Type::Move;
      // The mouse uses 0, so fingers start at 1: finger id 0 gives 1, and id 11 gives 11 % 8 + 1 =
      // 4.
      Input::PushPointer({type, p, 1 + static_cast<int>(e.tfinger.fingerId % 8)});
      break;
    }
    case SDL_KEYDOWN: {
      SDL_Keycode k = e.key.keysym.sym;
      bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
      // The window's own keys: they switch full screen and are not the game's.
      if (k == SDLK_F11 || (alt && (k == SDLK_RETURN || k == SDLK_KP_ENTER))) {
        // Holding the key sends repeats, which would flip the window back and forth. They are
        // swallowed as well, since the break follows either way.
        if (!e.key.repeat) ToggleFullscreen(e.key.windowID);
        break;
      }
      if (!e.key.repeat) Input::PushKey(MapKey(k), true);
      break;
    }
    case SDL_KEYUP: {
      SDL_Keycode k = e.key.keysym.sym;
      if (k == SDLK_F11) break;
      Input::PushKey(MapKey(k), false);
      break;
    }
    // SDL gives a device index in this event but an instance id in the removal event, so the two
    // values are not interchangeable.
    case SDL_CONTROLLERDEVICEADDED: OpenPad(e.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: ClosePad(e.cdevice.which); break;
    case SDL_CONTROLLERBUTTONDOWN: Input::PushKey(MapButton(e.cbutton.button), true); break;
    case SDL_CONTROLLERBUTTONUP: Input::PushKey(MapButton(e.cbutton.button), false); break;
    case SDL_CONTROLLERAXISMOTION:
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) g_stick.x = Axis(e.caxis.value);
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) g_stick.y = -Axis(e.caxis.value);  // SDL's y is down
      Input::PushStick(g_stick);
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) Input::PushFocus(false);
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) Input::PushFocus(true);
      break;
    default: break;
  }
}

void PumpEvents(Display* display, bool& quit) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(e, display, quit);
}

}  // namespace engine
