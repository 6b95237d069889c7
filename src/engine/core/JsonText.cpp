#include "engine/core/JsonText.h"

#include <vector>

namespace engine {
namespace {

// Follows a parse to know where it is: "objects[3].components[0].mass".
class PathTracker {
 public:
  bool operator()(int, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start: _stack.push_back({false, 0, {}}); break;
      case Json::parse_event_t::array_start: _stack.push_back({true, 0, {}}); break;
      case Json::parse_event_t::key:
        if (!_stack.empty() && parsed.is_string()) _stack.back().key = parsed.get<std::string>();
        break;
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        if (!_stack.empty()) _stack.pop_back();
        ValueDone();
        break;
      case Json::parse_event_t::value: ValueDone(); break;
    }
    return true;
  }

  std::string Path() const {
    std::string p;
    for (const Frame& f : _stack) {
      if (f.array) {
        p += "[" + std::to_string(f.index) + "]";
      } else if (!f.key.empty()) {
        if (!p.empty()) p += ".";
        p += f.key;
      }
    }
    return p;
  }

 private:
  struct Frame {
    bool array;
    size_t index;
    std::string key;
  };
  void ValueDone() {
    if (!_stack.empty() && _stack.back().array) ++_stack.back().index;
  }
  std::vector<Frame> _stack;
};

// nlohmann's messages start with "[json.exception.kind.id] ".
std::string Plain(const Json::exception& e) {
  std::string what = e.what();
  if (what.rfind("[json.exception.", 0) == 0)
    if (auto end = what.find("] "); end != std::string::npos) what.erase(0, end + 2);
  return what;
}

// Parses again with the tracker (only after a failure, so a good file costs nothing extra) to
// learn the path at which the parse stopped.
std::string PathOfFailure(std::string_view text) {
  PathTracker tracker;
  try {
    Json partial = Json::parse(text.begin(), text.end(), std::ref(tracker));
    (void)partial;
  } catch (const Json::exception&) {
  }
  return tracker.Path();
}

}  // namespace

Json ParseJsonText(std::string_view text, const std::string& shownName) {
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::parse_error& e) {
    std::string path = PathOfFailure(text);
    std::string msg = shownName + ": malformed JSON: " + Plain(e);
    if (!path.empty()) msg += " (in " + path + ")";
    throw ContentError(msg);
  } catch (const Json::exception& e) {
    // Number overflow (out_of_range.406): the lexer read a number no double can hold.
    std::string path = PathOfFailure(text);
    std::string what = Plain(e);
    if (e.id == 406) {
      const std::string prefix = "number overflow parsing ";
      std::string token = what.rfind(prefix, 0) == 0 ? what.substr(prefix.size()) : what;
      if (token.size() >= 2 && token.front() == '\'' && token.back() == '\'') token = token.substr(1, token.size() - 2);
      what = "number too large (" + token + ")";
    }
    throw ContentError(shownName + ": " + (path.empty() ? "<document>" : path) + ": " + what);
  }
}

}  // namespace engine
