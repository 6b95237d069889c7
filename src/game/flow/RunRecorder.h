#pragma once
// The run code of the attempt being played, and the replay of a code.
//
// An attempt begins at the bar's first swing after the game scene starts or the scene resets:
// the game's randomness is reseeded there with the attempt's seed, and from there on frames are
// counted (only frames that game time moves in, so a pause in front of the strike does not shift
// it). The strike records its frame, its power, the level, the characters and their pose; inputs
// during the flight (the joystick, items, taps that act on the body) are recorded with their
// frames through Input(). A replay arms a decoded code before the game scene loads: the stored
// values become a scratch copy holding the code's level and characters (nothing of the saved game
// changes), the bar's start reseeds with the code's seed, and the strike and the inputs come at
// their frames instead of from the player.
#include <functional>
#include <string>
#include <string_view>

#include "game/flow/RunCode.h"

class PlayerControlManager;

class RunRecorder {
 public:
  // Called by the attempt controller.
  static void OnAttemptReset();
  static void OnBarStart();
  static void OnStrike(const PlayerControlManager& pcm);
  // The intro's skip control was tapped.
  static void OnIntroSkip();
  // The vehicle shop closed: the vehicle ridden or its seat may have changed.
  static void OnVehicleChosen();
  // An input that changes the attempt, at the current frame. Dropped (and the code marked as
  // unable to hold the attempt) past RunCode::kMaxInputs.
  static void Input(RunInput::Kind kind, int value);
  // The current attempt's code: empty before its strike, or when the attempt cannot be written.
  static const std::string& Code();
  static const RunCode& Record();
  // Frames counted since the bar's start (0 before it).
  static uint32_t Frame();
  // The physics step phase when the bar started (Engine::stepPhase).
  static double BarStepPhase();
};

class RunReplay {
 public:
  // This build's content version (a hash of the content that shapes a flight and of the program's
  // version) and what a code is checked against.
  static uint32_t ContentVersion();
  static RunCodeLimits Limits();
  static RunCodeDecoded Check(std::string_view text);

  // Checks text and arms it (the command line's --replay); false with the refusal's message,
  // which the event log also records as a refused replay.
  static bool Start(const std::string& text, bool quitAtEnd, std::string& error);
  // Plays code from the next game scene on. quitAtEnd: the program ends once the replay's result
  // screen shows (a headless command-line replay). stepPhase: the original's physics step phase
  // at its bar's start (RunRecorder::BarStepPhase), for a replay of an attempt of this session;
  // negative for a code from elsewhere.
  static void Arm(const RunCode& code, const std::string& text, bool quitAtEnd, double stepPhase = -1);
  // Loads the game scene again for an armed replay (the result screen's replay control).
  static void Reload();
  // Back to the saved game: the scratch copy goes, and the game scene reloads.
  static void Leave();
  static bool active();
  static const RunCode& code();
  static const std::string& text();
  // Slow motion for the watcher (the replay's own course does not change: it is a display rate).
  static void SetSlow(bool slow);
  static bool slow();

  // Items and the joystick act on the body through these when a replay feeds them.
  static void SetInputHandler(RunInput::Kind kind, std::function<void(int value)> handler);
};
