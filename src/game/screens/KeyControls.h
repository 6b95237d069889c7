#pragma once
// The keyboard and a game controller in the game scene. A key acts as a tap on the control it
// stands for, through the same UI path as a finger, and only when that control is on top (a
// dialog over the play screen takes no strike from the keyboard either):
//   Space, Return, the pad's A            the strike control; Return and A also the OK or
//                                          continue control of what is open (confirm)
//   Esc, the pad's B or Back              the close control of what is open (back)
//   the arrows, the pad's d-pad or stick  the fan's on-screen joystick, left and right (the stick in
//                                          halves past its dead zone)
// The game pauses while the window has lost the focus and goes on when it comes back (unless
// something else paused it meanwhile). Full screen (F11, Alt+Return) is the engine's.
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

class KeyControls : public engine::Component {
 public:
  // Object path endings of the controls, in the order they are tried (the first on top wins).
  std::vector<std::string> strike;   // Space
  std::vector<std::string> confirm;  // Return and A: the strike, then these
  std::vector<std::string> back;     // Esc, B and Back
  float stickDeadZone = 0.3f;

  // The horizontal push of the keys and the stick this frame (-1..1).
  static float Steer();
  bool pausedByFocus() const { return _pausedByFocus; }

  // One frame's keys, in the input phase before the widgets read the pointer (so a key's tap is
  // handled in the frame the key went down).
  void Poll();

  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;
  unsigned frameCalls() const override { return 0; }

 private:
  struct System : engine::EngineSystem {
    KeyControls* owner = nullptr;
    // After the script runner (1000), before the run clock (1099) and the widgets (1100).
    int order() const override { return 1050; }
    void OnFrameBegin() override {
      if (owner && owner->isActiveAndEnabled()) owner->Poll();
    }
  };
  // Presses the first of paths that shows on top; true when one was pressed.
  bool Tap(const std::vector<std::string>& paths);
  void SteerJoystick();
  void FollowFocus();

  bool _releasePending = false;
  engine::Vec2 _tapAt;
  bool _steering = false;
  bool _pausedByFocus = false;
  System _system;
  bool _systemAdded = false;
};
