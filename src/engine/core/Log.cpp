#include "engine/core/Log.h"

#include <cstdio>
#include <mutex>

namespace engine {
namespace {
std::mutex& LogMutex() {
  static std::mutex m;
  return m;
}
Log::Sink& SinkRef() {
  static Log::Sink s;
  return s;
}
bool g_quiet = false;
}  // namespace

void Log::Info(std::string_view line) { Write(LogLevel::Info, line); }
void Log::Warning(std::string_view line) { Write(LogLevel::Warning, line); }
void Log::Error(std::string_view line) { Write(LogLevel::Error, line); }

void Log::Write(LogLevel level, std::string_view line) {
  std::lock_guard<std::mutex> lock(LogMutex());
  if (!g_quiet) {
    const char* prefix = level == LogLevel::Info ? "" : (level == LogLevel::Warning ? "warning: " : "error: ");
    std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(line.size()), line.data());
  }
  if (SinkRef()) SinkRef()(level, line);
}

void Log::SetSink(Sink sink) {
  std::lock_guard<std::mutex> lock(LogMutex());
  SinkRef() = std::move(sink);
}

void Log::SetQuiet(bool quiet) { g_quiet = quiet; }

}  // namespace engine
