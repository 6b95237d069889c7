#pragma once
// Run codes: an attempt written as a short text that anyone can type or paste, and that replays
// the attempt frame for frame on the same build and content.
//
// A code is at most 40 characters of Crockford's base 32 (0-9 and A-Z without I, L, O and U, read
// in either case), the last one a Luhn mod 32 check character. Its bits, most significant first:
// format (3), total length in characters (6), content version (16), level (8), attempt seed (24),
// ragdoll outfit (5), pusher skin (5), pose (3), vehicle (4), a bit saying that the seat (2) and
// the vehicle shop's close (varint: 0, or its frame plus one) follow, weapon (4), attempt number on
// the level (5), slow bar (1), strike power step (3), strike frame (varint), the intro's skip
// (varint: 0 when it played out or did not play, else its frame counted from the scene's start,
// plus one), input count (varint), then
// per input its kind (2), frames since the previous input (the first: since the strike; varint)
// and value (5); zero padding to a
// whole character. A varint is groups of a continuation bit and five value bits, at most four.
// Codes of format 2 (written before the seat and the shop's close were in a code, their vehicle the
// stored choice rather than the one ridden) have neither field, and still read.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct RunInput {
  enum class Kind : uint8_t { Joystick = 0, Item = 1, Tap = 2 };
  Kind kind = Kind::Joystick;
  uint32_t frame = 0;  // counted as the strike frame is, at the strike or later
  // Joystick: the horizontal axis in fifteenths, -15..15. Item, tap: which one, 0..31.
  int value = 0;
  bool operator==(const RunInput&) const = default;
};

struct RunCode {
  static constexpr int kMaxChars = 40;
  static constexpr int kFormat = 3;
  static constexpr int kOldFormat = 2;  // still read: no seat, no shop close
  static constexpr uint32_t kVersionMask = 0xFFFF;  // the content version's 16 bits
  static constexpr uint32_t kSeedMask = 0xFFFFFF;   // an attempt seed has 24 bits
  // At most this many inputs, and fewer when their frames lie far apart: 40 characters hold
  // about six.
  static constexpr int kMaxInputs = 8;

  int format = kFormat;
  uint32_t contentVersion = 0;
  int level = 0;
  uint32_t seed = 0;
  int skin = 0;     // ragdoll outfit
  int skinSim = 0;  // pusher skin
  int pose = 0;     // PoseStart
  // In a vehicle level the vehicle ridden (its index in the vehicle list) and the seat the ragdoll
  // sits on (0..3); elsewhere the stored vehicle choice and seat 0.
  int vehicle = 0;
  int seat = 0;
  int weapon = 0;
  // The level's attempt count at the strike, 31 at most (from 20 on the bonus it gives no longer
  // changes a score's stars); 0: the level was below the highest unlocked one, where attempts
  // are not counted.
  int attemptOnLevel = 1;
  bool slowBar = false;
  int powerStep = 5;          // the strike's quantised power: 1..5 for 0.2..1.0
  uint32_t strikeFrame = 0;   // unpaused frames from the bar's start to the strike
  // The frame the intro was skipped on, counted from the game scene's start (unpaused frames),
  // plus one; 0: the intro played out, or the attempt had none (a later attempt of the scene).
  uint32_t introSkip = 0;
  // The frame the vehicle shop closed on before the strike (counted as the strike frame is), plus
  // one: the vehicle and seat above were chosen there. 0: the attempt kept its vehicle and seat.
  uint32_t vehicleChosen = 0;
  std::vector<RunInput> inputs;

  bool operator==(const RunCode&) const = default;
};

// What a code is checked against: this build's content.
struct RunCodeLimits {
  uint32_t contentVersion = 0;
  int levelCount = 0;
  int skinCount = 32;
  int skinSimCount = 32;
};

enum class RunCodeRefusal { None, Empty, Malformed, Truncated, WrongCheck, WrongVersion, NoSuchLevel };

struct RunCodeDecoded {
  RunCodeRefusal refusal = RunCodeRefusal::None;
  std::string message;  // one line, for the command line and the in-game notice
  RunCode code;
  bool ok() const { return refusal == RunCodeRefusal::None; }
};

// The code of an attempt; empty when it cannot be written in 40 characters (too many inputs, a
// field out of its range).
std::string EncodeRunCode(const RunCode& code);
// Never throws; any text at all is either a code or a refusal with its message. Spaces (the
// shown code's grouping) are skipped.
RunCodeDecoded DecodeRunCode(std::string_view text, const RunCodeLimits& limits);
// The five strike powers a step stands for (the same values the strike quantises to).
float RunCodePower(int step);
int RunCodePowerStep(float ratio);
// A content version as its four hex digits, as the refusal messages name it.
std::string RunCodeVersionText(uint32_t version);
