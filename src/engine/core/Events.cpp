#include "engine/core/Events.h"

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {
namespace {
FILE* g_file = nullptr;
std::string g_path;
int g_writeErrno = 0;  // the first failed write since Open (0: none)
std::string g_line;
struct L {
  int id;
  EventLog::Listener fn;
};
std::vector<L> g_listeners;
int g_nextId = 1;
int g_depth = 0;

void AppendEscaped(std::string& out, std::string_view s) {
  out.push_back('"');
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
}

// A write that did not reach the file (a full disk, an I/O error): said once, kept for Close.
void NoteWrite(bool ok) {
  if (ok || g_writeErrno) return;
  g_writeErrno = errno ? errno : EIO;
  Log::Error("cannot write the event log " + g_path + ": " + std::strerror(g_writeErrno));
}

void AppendNumber(std::string& out, double v) {
  char buf[48];
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  // The shortest plain decimal that reads back as the same float the game used (10, 0.25,
  // 1.3333334); exponents only for very large or very small magnitudes.
  float f = static_cast<float>(v);
  double a = std::fabs(v);
  bool plain = a == 0 || (a >= 1e-4 && a < 1e15);
  std::snprintf(buf, sizeof buf, "%.9g", v);
  for (int prec = 0; prec <= 12; ++prec) {
    char b2[48];
    if (plain)
      std::snprintf(b2, sizeof b2, "%.*f", prec, v);
    else
      std::snprintf(b2, sizeof b2, "%.*g", prec + 1, v);
    if (static_cast<float>(std::strtod(b2, nullptr)) == f) {
      std::snprintf(buf, sizeof buf, "%s", b2);
      break;
    }
  }
  out += buf;
}
}  // namespace

bool EventLog::Open(const std::string& path) {
  Close();
  g_writeErrno = 0;
  g_path = path;
  g_file = std::fopen(path.c_str(), "w");
  if (!g_file) {
    Log::Error("cannot open the event log " + path + ": " + std::strerror(errno));
    return false;
  }
  std::setvbuf(g_file, nullptr, _IOFBF, 1 << 16);
  g_line.reserve(512);
  return true;
}

bool EventLog::Close() {
  if (!g_file) return g_writeErrno == 0;
  NoteWrite(std::fflush(g_file) == 0);
  NoteWrite(std::fclose(g_file) == 0);
  g_file = nullptr;
  return g_writeErrno == 0;
}

std::string EventLog::WriteError() {
  if (!g_writeErrno) return {};
  return g_path + ": " + std::strerror(g_writeErrno);
}

void EventLog::Flush() {
  if (g_file) NoteWrite(std::fflush(g_file) == 0);
}

bool EventLog::Active() { return g_file || !g_listeners.empty(); }

void EventLog::Emit(std::string_view type, std::initializer_list<EventField> fields) {
  if (!g_file && g_listeners.empty()) return;
  if (g_depth > 4) return;  // a listener emitting from inside a listener, without end
  ++g_depth;
  std::string local;
  std::string& line = g_depth == 1 ? g_line : local;
  line.clear();
  char buf[64];
  std::snprintf(buf, sizeof buf, "{\"frame\": %" PRId64 ", \"t\": ", Time::frameCount);
  line += buf;
  std::snprintf(buf, sizeof buf, "%.4f", Time::realtimeSinceStartup);
  line += buf;
  line += ", \"type\": ";
  AppendEscaped(line, type);
  for (const EventField& f : fields) {
    line += ", ";
    AppendEscaped(line, f.key);
    line += ": ";
    switch (f.kind) {
      case EventField::Kind::Int:
        std::snprintf(buf, sizeof buf, "%" PRId64, f.i);
        line += buf;
        break;
      case EventField::Kind::Float: AppendNumber(line, f.f); break;
      case EventField::Kind::Bool: line += f.b ? "true" : "false"; break;
      case EventField::Kind::Text: AppendEscaped(line, f.s); break;
    }
  }
  line += "}";
  if (g_file) {
    NoteWrite(std::fwrite(line.data(), 1, line.size(), g_file) == line.size());
    NoteWrite(std::fputc('\n', g_file) != EOF);
  }
  for (size_t i = 0; i < g_listeners.size(); ++i)
    g_listeners[i].fn(type, fields.begin(), fields.size(), line);
  --g_depth;
}

int EventLog::AddListener(Listener l) {
  int id = g_nextId++;
  g_listeners.push_back({id, std::move(l)});
  return id;
}

void EventLog::RemoveListener(int id) {
  for (size_t i = 0; i < g_listeners.size(); ++i)
    if (g_listeners[i].id == id) {
      g_listeners.erase(g_listeners.begin() + static_cast<long>(i));
      return;
    }
}

}  // namespace engine
