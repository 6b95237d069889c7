#pragma once
// Input for one frame: pointer presses, moves and releases in reference-canvas pixels (1920x1080,
// origin top-left), key presses (a game controller's buttons are keys too), the controller's left
// stick and the window's focus. The window's event pump and the automation script both feed it,
// so a scripted tap goes through the same path as a real one.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class Key : int {
  Unknown = 0,
  Space, Escape, Return, Backspace, Tab, Left, Right, Up, Down,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  // A game controller's buttons, by their place on the pad (A is the bottom face button).
  PadA, PadB, PadX, PadY, PadBack, PadStart, PadLeft, PadRight, PadUp, PadDown, PadShoulderL, PadShoulderR,
  Count
};

struct PointerEvent {
  enum class Type : uint8_t { Down, Move, Up };
  Type type = Type::Down;
  Vec2 position;  // canvas pixels
  int id = 0;     // 0 for the mouse, touch fingers 1..
};

class Input {
 public:
  // Fed before a frame.
  static void PushPointer(PointerEvent e);
  static void PushKey(Key k, bool down);
  // The left stick of a game controller, each axis -1..1 (right and up positive).
  static void PushStick(Vec2 axes);
  // The window gained (true) or lost the keyboard focus.
  static void PushFocus(bool focused);
  static void QuitRequested();

  // Read during a frame.
  static const std::vector<PointerEvent>& pointerEvents();
  static bool GetKeyDown(Key k);  // pressed this frame
  static bool GetKey(Key k);      // held
  static bool GetKeyUp(Key k);
  static Vec2 pointerPosition();  // last known, canvas pixels
  static bool pointerHeld();
  static Vec2 stick();
  static bool focused();       // true until the window reports a loss
  static bool focusChanged();  // gained or lost this frame
  static bool quitRequested();

  // Called by the app after each frame.
  static void EndFrame();
  static void Reset();
};

}  // namespace engine
