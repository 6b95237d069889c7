#pragma once
// Plain-line engine log: information, warning and error. Lines go to stderr and to any sink
// installed (tests capture them).
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Info, Warning, Error };

class Log {
 public:
  static void Info(std::string_view line);
  static void Warning(std::string_view line);
  static void Error(std::string_view line);
  static void Write(LogLevel level, std::string_view line);

  // A sink receives every line after it is written; pass nullptr to remove it.
  using Sink = std::function<void(LogLevel, std::string_view)>;
  static void SetSink(Sink sink);
  // Silences stderr output (the sink still gets every line).
  static void SetQuiet(bool quiet);
};

}  // namespace engine
