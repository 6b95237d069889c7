#pragma once
// The automation script: one command per line, '#' starts a comment (a UTF-8 byte-order mark at
// the very start is skipped).
//   wait SECONDS                  real seconds
//   wait-event TYPE [K=V ...]     until such an event is logged (300 real s, then exit 3)
//   wait-bar MIN [MAX]            until the power bar swings with MIN <= ratio <= MAX (MAX 1)
//   tap PATH                      press and release on the first live widget whose path ends so
//   tap-if PATH                   the same once such a widget can be used, if one is showing now;
//                                 when none is showing, nothing
//   if-shown PATH ... end         the lines up to the matching `end` run only when a widget whose
//                                 path ends with PATH is showing (blocks may nest)
//   tap-at X Y                    press and release at canvas pixels
//   joystick H SECONDS            hold the on-screen joystick's horizontal axis at H
//   screenshot FILE               PNG of the next rendered frame
//   dump-store FILE               the store as one JSON object
//   quit
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace engine {

struct ScriptCommand {
  enum class Kind { Wait, WaitEvent, WaitBar, Tap, TapIf, IfShown, End, TapAt, Joystick, Screenshot, DumpStore, Census, Quit };
  Kind kind = Kind::Wait;
  int line = 0;
  double a = 0, b = 0;  // seconds / MIN MAX / X Y / H SECONDS
  std::string text;     // event type, widget path or file
  std::vector<std::pair<std::string, std::string>> match;  // wait-event fields
  size_t skipTo = 0;    // if-shown: index of the command after its `end`
};

class ScriptError : public std::runtime_error {
 public:
  ScriptError(int line, const std::string& msg)
      : std::runtime_error("script line " + std::to_string(line) + ": " + msg), lineNumber(line) {}
  int lineNumber;
};

// Parses a whole script; throws ScriptError naming the first bad line.
std::vector<ScriptCommand> ParseScript(const std::string& text);

}  // namespace engine
