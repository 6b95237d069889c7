#pragma once
// The game's command line:
//   flingbody [--headless] [--save-dir DIR] [--script FILE] [--events FILE] [--frame-time SECONDS]
//             [--seed N] [--max-frames N] [--replay CODE] [--store-set KEY=VALUE]... [--store-dump]
//             [--help] [--version]
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

struct StoreAssignment {
  enum class Type { Int, Float, Text };
  std::string key;
  Type type = Type::Text;
  int32_t i = 0;
  float f = 0;
  std::string text;
};

struct Options {
  bool headless = false;
  std::string saveDir;
  std::string script;
  std::string events;
  std::optional<double> frameTime;
  std::optional<uint64_t> seed;
  std::optional<int64_t> maxFrames;
  std::vector<StoreAssignment> storeSets;
  bool storeDump = false;
  bool help = false;
  bool version = false;
  std::string scene;  // --scene NAME: start in a named scene (demo and tools)
  std::string replay;  // --replay CODE: play the attempt a run code describes
};

// Parses argv; on a usage error returns false with a message.
bool ParseOptions(int argc, const char* const* argv, Options& out, std::string& error);
// KEY=VALUE: an integer literal stores an int, a decimal literal with a point a float, anything
// else text.
bool ParseStoreAssignment(const std::string& arg, StoreAssignment& out, std::string& error);
const char* UsageText();

}  // namespace engine
