/*
 * Turns the command line into an Options value, or into a message about the first thing wrong with
 * it. ParseOptions walks the arguments left to right, and values that must be numbers are checked
 * for shape or range before they are stored. Store assignments go through ParseStoreAssignment,
 * which picks a type from how the text is written. A repeated option overwrites its earlier value,
 * while store assignments pile up in the order given.
 */
#include "engine/app/Options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <regex>

namespace engine {

// Written by hand, separately from the parser: a new option needs a line here as well as a branch
// in ParseOptions.
const char* UsageText() {
  return "usage: flingbody [--headless] [--save-dir DIR] [--script FILE] [--events FILE] [--frame-time SECONDS]\n"
         "                 [--seed N] [--max-frames N] [--replay CODE] [--store-set KEY=VALUE]... [--store-dump]\n"
         "                 [--help] [--version]\n"
         "\n"
         "  --headless            no window: off-screen rendering, silent audio\n"
         "  --save-dir DIR        where the saved game lives (default: the per-user data directory)\n"
         "  --script FILE         play an automation script; exit 0 when it ends\n"
         "  --events FILE         write a JSON Lines log of what the game did\n"
         "  --frame-time SECONDS  advance the clock by exactly this much each frame, 0.001..1 (default 1/60 headless)\n"
         "  --seed N              seed the game's randomness\n"
         "  --max-frames N        stop after N frames\n"
         "  --replay CODE         play the attempt a run code describes (headless: exit when it ends)\n"
         "  --store-set KEY=VALUE write a stored value and exit (int, decimal with a point: float, else text)\n"
         "  --store-dump          print every stored value as one JSON object and exit\n"
         "  --scene NAME          start in the named scene (for example: demo)\n"
         "  --help, --version\n";
}

static bool IsInt(const std::string& v) { return std::regex_match(v, std::regex("[+-]?[0-9]+")); }
// The point is what makes a float: "1.", ".5" and "-2.5e3" match, while "1e5" and a lone "." do
// not and end up as text.
static bool IsDecimal(const std::string& v) {
  return std::regex_match(v, std::regex("[+-]?([0-9]+\\.[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?"));
}

// Splits at the first '=', so "a=b=c" stores the text "b=c" under "a", and "a=" stores an empty
// text. The key is written before the value is checked, so out is only meaningful when this
// returns true.
bool ParseStoreAssignment(const std::string& arg, StoreAssignment& out, std::string& error) {
  size_t eq = arg.find('=');
  if (eq == std::string::npos || eq == 0) {
    error = "--store-set expects KEY=VALUE, got \"" + arg + "\"";
    return false;
  }
  out.key = arg.substr(0, eq);
  std::string v = arg.substr(eq + 1);
  if (IsInt(v)) {
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise refuse a good number. A value such as 2147483648 is an error; it does not fall
    // back to text.
    errno = 0;
    long long n = std::strtoll(v.c_str(), nullptr, 10);
    if (errno == ERANGE || n < INT32_MIN || n > INT32_MAX) {
      error = "--store-set: " + v + " does not fit a 32-bit integer";
      return false;
    }
    out.type = StoreAssignment::Type::Int;
    out.i = static_cast<int32_t>(n);
  } else if (IsDecimal(v)) {
    double d = std::strtod(v.c_str(), nullptr);
    // The limit sits just under the largest float, so the cast below can't overflow. Text too
    // large even for a double comes back as infinity and is caught first.
    if (!std::isfinite(d) || std::fabs(d) > 3.4e38) {
      error = "--store-set: " + v + " does not fit a 32-bit float";
      return false;
    }
    out.type = StoreAssignment::Type::Float;
    out.f = static_cast<float>(d);
  } else {
    out.type = StoreAssignment::Type::Text;
    out.text = v;
  }
  return true;
}

// On failure o keeps whatever was set before the bad argument, so the caller should not act on it.
// Help and version merely set flags, and a mistake after them still fails the parse.
bool ParseOptions(int argc, const char* const* argv, Options& o, std::string& error) {
  // Below a millisecond a frame hardly moves the clock (and far below, not at all): waits and
  // their timeouts would take forever.
  constexpr double kMinFrameTime = 0.001;
  // Every option's value is required and never empty: `--save-dir ""` would quietly mean the
  // per-user save dir, `--script ""` the demo.
  auto need = [&](int& i, const char* name, std::string& val) {
    if (i + 1 >= argc) {
      error = std::string(name) + " needs a value";
      return false;
    }
    // i is the loop's own counter, taken by reference: advancing it here keeps the value from
    // being read as the next option. The value is taken as it stands, even if it begins with
    // dashes.
    val = argv[++i];
    if (val.empty()) {
      error = std::string(name) + " needs a value, got an empty one";
      return false;
    }
    return true;
  };
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    std::string v;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--save-dir") {
      if (!need(i, "--save-dir", o.saveDir)) return false;
    } else if (a == "--script") {
      if (!need(i, "--script", o.script)) return false;
    } else if (a == "--events") {
      if (!need(i, "--events", o.events)) return false;
    } else if (a == "--replay") {
      if (!need(i, "--replay", o.replay)) return false;
    } else if (a == "--scene") {
      if (!need(i, "--scene", o.scene)) return false;
    } else if (a == "--frame-time") {
      if (!need(i, "--frame-time", v)) return false;
      char* end = nullptr;
      double d = std::strtod(v.c_str(), &end);
      // *end is non-zero when text is left over, as in "0.5s" or "abc". The isfinite test is what
      // stops "nan", which would slip past both range comparisons.
      if (!end || *end || !std::isfinite(d) || d < kMinFrameTime || d > 1) {
        error = "--frame-time expects seconds from 0.001 to 1, got \"" + v + "\"";
        return false;
      }
      o.frameTime = d;
    } else if (a == "--seed") {
      if (!need(i, "--seed", v)) return false;
      // Nineteen digits stay below 2^64, so the conversion can't overflow. The pattern also shuts
      // out a minus sign, which strtoull would accept and wrap to a huge number.
      if (!std::regex_match(v, std::regex("[0-9]{1,19}"))) {
        error = "--seed expects a non-negative integer, got \"" + v + "\"";
        return false;
      }
      o.seed = std::strtoull(v.c_str(), nullptr, 10);
    } else if (a == "--max-frames") {
      if (!need(i, "--max-frames", v)) return false;
      // Twelve digits fit a long long with room to spare. Zero is tested by value, so "000" is
      // refused too.
      if (!std::regex_match(v, std::regex("[0-9]{1,12}")) || std::strtoll(v.c_str(), nullptr, 10) == 0) {
        error = "--max-frames expects a positive integer, got \"" + v + "\"";
        return false;
      }
      o.maxFrames = std::strtoll(v.c_str(), nullptr, 10);
    } else if (a == "--store-set") {
      if (!need(i, "--store-set", v)) return false;
      // Parsed into a local first, so a refused assignment never joins the list.
      StoreAssignment s;
      if (!ParseStoreAssignment(v, s, error)) return false;
      o.storeSets.push_back(std::move(s));
    } else if (a == "--store-dump") {
      o.storeDump = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else {
      error = "unknown option \"" + a + "\"";
      return false;
    }
  }
  return true;
}

}  // namespace engine
