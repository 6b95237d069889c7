#pragma once
// The automation event log: JSON Lines, one object per event with "frame", "t" (real seconds) and
// "type" first, then the event's own fields. Emitting is cheap when nothing listens and
// allocation-free in steady state (one reused line buffer, buffered file writes).
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

struct EventField {
  enum class Kind { Int, Float, Text, Bool };
  std::string_view key;
  Kind kind;
  int64_t i = 0;
  double f = 0;
  std::string_view s;
  bool b = false;

  EventField(std::string_view k, int v) : key(k), kind(Kind::Int), i(v) {}
  EventField(std::string_view k, int64_t v) : key(k), kind(Kind::Int), i(v) {}
  EventField(std::string_view k, float v) : key(k), kind(Kind::Float), f(v) {}
  EventField(std::string_view k, double v) : key(k), kind(Kind::Float), f(v) {}
  EventField(std::string_view k, bool v) : key(k), kind(Kind::Bool), b(v) {}
  EventField(std::string_view k, std::string_view v) : key(k), kind(Kind::Text), s(v) {}
  EventField(std::string_view k, const char* v) : key(k), kind(Kind::Text), s(v) {}
  EventField(std::string_view k, const std::string& v) : key(k), kind(Kind::Text), s(v) {}
};

class EventLog {
 public:
  // Opens (truncates) the JSON Lines file; returns false with a logged error when it cannot.
  static bool Open(const std::string& path);
  // Flushes and closes; false when any line since Open did not reach the file (a full disk, an
  // I/O error: the first one is logged as it happens and kept in WriteError).
  static bool Close();
  static void Flush();
  static std::string WriteError();  // "<file>: <reason>", or empty
  static bool Active();  // a file is open or a listener is installed

  static void Emit(std::string_view type, std::initializer_list<EventField> fields = {});

  // Listeners see every event as it is emitted (the script runner waits on them). The line is the
  // exact JSON text written to the file.
  using Listener = std::function<void(std::string_view type, const EventField* fields, size_t count,
                                      std::string_view line)>;
  static int AddListener(Listener l);
  static void RemoveListener(int id);
};

}  // namespace engine
