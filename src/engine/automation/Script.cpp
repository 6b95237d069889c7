/*
 * Turns script text into a flat list of commands and stops at the first bad line with a
 * ScriptError. ParseScript strips comments and outer whitespace, splits the line into words and
 * picks the command by the first word, while small helpers check word counts and number ranges.
 * Blocks are not nested in the result: an if-shown carries the index to jump to, filled in when
 * its end is read.
 */
#include "engine/automation/Script.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string_view>

namespace engine {
namespace {

// The same whitespace as the word splitting below (space, \t, \n, \v, \f, \r).
constexpr const char* kSpace = " \t\n\v\f\r";

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(kSpace);
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(kSpace);
  return s.substr(b, e - b + 1);
}

// The whole word must be a number, so "5s" fails. The finite test refuses "inf", "nan" and
// overflow such as 1e999. out may be written even when the result is false.
bool ParseNumber(const std::string& s, double& out) {
  if (s.empty() || s.size() > 40) return false;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return end && *end == 0 && std::isfinite(out);
}

std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

// Reads word i, where word 0 is the command; both limits are allowed values. NaN never gets to the
// range test, which it would pass, because ParseNumber refuses it.
double Number(const std::vector<std::string>& w, size_t i, int line, const char* what, double lo, double hi) {
  double v = 0;
  if (i >= w.size()) throw ScriptError(line, std::string("missing ") + what);
  if (!ParseNumber(w[i], v)) throw ScriptError(line, std::string(what) + " is not a number: \"" + w[i] + "\"");
  if (v < lo || v > hi)
    throw ScriptError(line, std::string(what) + " out of range: " + w[i]);
  return v;
}

// The counts include the command word, so 2 to 3 means one or two arguments.
void ExpectCount(const std::vector<std::string>& w, size_t lo, size_t hi, int line, const char* usage) {
  if (w.size() < lo || w.size() > hi) throw ScriptError(line, std::string("usage: ") + usage);
}

}  // namespace

std::vector<ScriptCommand> ParseScript(const std::string& text) {
  std::vector<ScriptCommand> out;
  // Editors may start a UTF-8 file with a byte-order mark; it is not part of the first command.
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  std::istringstream in(text.compare(0, kBom.size(), kBom) == 0 ? text.substr(kBom.size()) : text);
  std::string raw;
  int line = 0;
  std::vector<size_t> open;  // if-shown blocks not closed yet
  while (std::getline(in, raw)) {
    // Blank and comment lines count too, so messages give the line an editor shows.
    ++line;
    // Refused up front because C string calls such as strtod would silently stop at the NUL.
    if (raw.find('\0') != std::string::npos) throw ScriptError(line, "contains a NUL byte");
    std::string s = raw;
    // There is no escape for '#', so a path or file name cannot contain one.
    if (size_t hash = s.find('#'); hash != std::string::npos) s = s.substr(0, hash);
    s = Trim(s);
    if (s.empty()) continue;
    std::vector<std::string> w = Split(s);
    if (w.empty()) continue;
    const std::string& cmd = w[0];
    ScriptCommand c;
    c.line = line;
    // The rest of the line after the command word, for paths and file names.
    std::string rest = Trim(s.substr(cmd.size()));
    constexpr double kMaxSeconds = 1e6;
    if (cmd == "wait") {
      ExpectCount(w, 2, 2, line, "wait SECONDS");
      c.kind = ScriptCommand::Kind::Wait;
      c.a = Number(w, 1, line, "SECONDS", 0, kMaxSeconds);
    } else if (cmd == "wait-event") {
      if (w.size() < 2) throw ScriptError(line, "usage: wait-event TYPE [FIELD=VALUE ...]");
      c.kind = ScriptCommand::Kind::WaitEvent;
      c.text = w[1];
      for (size_t i = 2; i < w.size(); ++i) {
        // Only the first '=' separates, so a=b=c has the value "b=c". An empty value is accepted,
        // an empty field name is not.
        size_t eq = w[i].find('=');
        if (eq == std::string::npos || eq == 0)
          throw ScriptError(line, "expected FIELD=VALUE, got \"" + w[i] + "\"");
        c.match.emplace_back(w[i].substr(0, eq), w[i].substr(eq + 1));
      }
    } else if (cmd == "wait-bar") {
      ExpectCount(w, 2, 3, line, "wait-bar MIN [MAX]");
      c.kind = ScriptCommand::Kind::WaitBar;
      c.a = Number(w, 1, line, "MIN", -10, 10);
      // With MAX left out, a MIN above 1 is refused by the next check.
      c.b = w.size() > 2 ? Number(w, 2, line, "MAX", -10, 10) : 1.0;
      if (c.b < c.a) throw ScriptError(line, "MAX is below MIN");
    } else if (cmd == "tap") {
      if (rest.empty()) throw ScriptError(line, "usage: tap PATH");
      c.kind = ScriptCommand::Kind::Tap;
      c.text = rest;
    } else if (cmd == "tap-if") {
      if (rest.empty()) throw ScriptError(line, "usage: tap-if PATH");
      c.kind = ScriptCommand::Kind::TapIf;
      c.text = rest;
    } else if (cmd == "if-shown") {
      if (rest.empty()) throw ScriptError(line, "usage: if-shown PATH");
      c.kind = ScriptCommand::Kind::IfShown;
      c.text = rest;
      // An index rather than a pointer, since out may reallocate as it grows. The command lands at
      // this index when it is pushed below.
      open.push_back(out.size());
    } else if (cmd == "end") {
      ExpectCount(w, 1, 1, line, "end");
      if (open.empty()) throw ScriptError(line, "end without if-shown");
      c.kind = ScriptCommand::Kind::End;
      // The end itself will land at out.size(), so the command after it is one further: if-shown
      // at 0, tap at 1 and end at 2 give 3. This may equal the final length, which the runner
      // takes as the end of the script.
      out[open.back()].skipTo = out.size() + 1;
      open.pop_back();
    } else if (cmd == "tap-at") {
      ExpectCount(w, 3, 3, line, "tap-at X Y");
      c.kind = ScriptCommand::Kind::TapAt;
      c.a = Number(w, 1, line, "X", -100000, 100000);
      c.b = Number(w, 2, line, "Y", -100000, 100000);
    } else if (cmd == "joystick") {
      ExpectCount(w, 3, 3, line, "joystick H SECONDS");
      c.kind = ScriptCommand::Kind::Joystick;
      c.a = Number(w, 1, line, "H", -1, 1);
      c.b = Number(w, 2, line, "SECONDS", 0, kMaxSeconds);
    } else if (cmd == "screenshot" || cmd == "dump-store") {
      if (rest.empty()) throw ScriptError(line, "usage: " + cmd + " FILE");
      c.kind = cmd == "screenshot" ? ScriptCommand::Kind::Screenshot : ScriptCommand::Kind::DumpStore;
      c.text = rest;
    } else if (cmd == "census") {
      ExpectCount(w, 1, 1, line, "census");
      c.kind = ScriptCommand::Kind::Census;
    } else if (cmd == "quit") {
      ExpectCount(w, 1, 1, line, "quit");
      c.kind = ScriptCommand::Kind::Quit;
    } else {
      throw ScriptError(line, "unknown command \"" + cmd + "\"");
    }
    out.push_back(std::move(c));
  }
  // With several blocks open, the innermost one is named.
  if (!open.empty()) throw ScriptError(out[open.back()].line, "if-shown without end");
  return out;
}

}  // namespace engine
