/*
 * Plays a parsed automation script inside the frame loop and ends the run with an exit code. The
 * hooks into the game are file-level function objects, set through Automation and tested for
 * emptiness before use. ScriptRunner keeps its place in _pc: OnFrameBegin runs commands until one
 * has to wait, and OnFrameEnd finishes a screenshot once the frame is drawn. An event listener
 * fills _seen between frames, which a wait-event then searches. Next moves to the following
 * command and resets the per-command state.
 */
#include "engine/automation/Automation.h"

#include <cstdio>
#include <cstdlib>

#include "engine/automation/StoreDump.h"
#include "engine/core/Events.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"

namespace engine {
namespace {
Automation::BarProbe g_bar;
Automation::TapResolver g_tap;
Automation::JoystickDriver g_joy;
Automation::JointCounter g_joints;
Automation::Screenshot g_shot;
Automation::ShownProbe g_shown;

// Gives an event field the text form that FIELD=VALUE is compared with. Floats drop trailing
// zeros, so 0.50 becomes "0.5"; Matches makes up for such differences by comparing numerically.
std::string FieldText(const EventField& f) {
  char buf[64];
  switch (f.kind) {
    case EventField::Kind::Int:
      std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(f.i));
      return buf;
    case EventField::Kind::Float:
      std::snprintf(buf, sizeof buf, "%.9g", f.f);
      return buf;
    case EventField::Kind::Bool: return f.b ? "true" : "false";
    case EventField::Kind::Text: return std::string(f.s);
  }
  return {};
}
}  // namespace

// Setting an empty function removes the hook, and the runner then takes its no-hook branch.
void Automation::SetBarProbe(BarProbe p) { g_bar = std::move(p); }
void Automation::SetTapResolver(TapResolver r) { g_tap = std::move(r); }
void Automation::SetJoystickDriver(JoystickDriver d) { g_joy = std::move(d); }
void Automation::SetScreenshot(Screenshot s) { g_shot = std::move(s); }
void Automation::SetShownProbe(ShownProbe p) { g_shown = std::move(p); }
void Automation::SetJointCounter(JointCounter c) { g_joints = std::move(c); }
const Automation::JointCounter& Automation::jointCounter() { return g_joints; }
const Automation::BarProbe& Automation::barProbe() { return g_bar; }
const Automation::TapResolver& Automation::tapResolver() { return g_tap; }
const Automation::JoystickDriver& Automation::joystickDriver() { return g_joy; }
const Automation::Screenshot& Automation::screenshot() { return g_shot; }
const Automation::ShownProbe& Automation::shownProbe() { return g_shown; }

ScriptRunner::ScriptRunner(std::vector<ScriptCommand> commands) : _cmds(std::move(commands)) {
  // The listener captures this, so it must be removed before the runner goes away; the destructor
  // does that.
  _listener = EventLog::AddListener([this](std::string_view type, const EventField* f, size_t n, std::string_view) {
    // Only the next wait-event can look at what happens now: keep just its type.
    size_t next = _pc;
    while (next < _cmds.size() && _cmds[next].kind != ScriptCommand::Kind::WaitEvent) ++next;
    if (next >= _cmds.size() || _cmds[next].text != type) return;
    Seen s;
    s.type = std::string(type);
    // Copied into strings because matching happens later, at a frame begin, when this callback has
    // long returned.
    for (size_t i = 0; i < n; ++i) s.fields.emplace_back(std::string(f[i].key), FieldText(f[i]));
    _seen.push_back(std::move(s));
  });
}

ScriptRunner::~ScriptRunner() { EventLog::RemoveListener(_listener); }

// The type must be equal and each requested pair must be found; further fields of the event are
// ignored, and with no pairs the type alone is enough.
bool ScriptRunner::Matches(const Seen& e, const ScriptCommand& c) const {
  if (e.type != c.text) return false;
  for (auto& [k, v] : c.match) {
    bool ok = false;
    for (auto& [fk, fv] : e.fields) {
      if (fk != k) continue;
      if (fv == v) {
        ok = true;
      } else {
        // Texts that differ can still be equal numbers: "0.50" in the script matches "0.5" in the
        // event. Both must be numbers to their last character, and the empty tests matter because
        // strtod would read "" as 0.
        char* e1 = nullptr;
        char* e2 = nullptr;
        double a = std::strtod(fv.c_str(), &e1), b = std::strtod(v.c_str(), &e2);
        ok = e1 && *e1 == 0 && e2 && *e2 == 0 && !fv.empty() && !v.empty() && a == b;
      }
      // The first field with the key decides; a later duplicate is not looked at.
      break;
    }
    if (!ok) return false;
  }
  return true;
}

// Setting _finished stops both frame callbacks, so no further command runs while the engine is
// quitting.
void ScriptRunner::Fail(int code, const std::string& msg) {
  std::fprintf(stderr, "%s\n", msg.c_str());
  std::fflush(stderr);
  _finished = true;
  Engine::Get().Quit(code);
}

// Clearing _seen means that an event logged during one command cannot satisfy a later wait-event.
void ScriptRunner::Next() {
  ++_pc;
  _started = false;
  _tapPhase = 0;
  _seen.clear();
}

// Runs as many commands as complete at once this frame; a waiting command holds the script.
void ScriptRunner::OnFrameBegin() {
  if (_finished) return;
  const double now = Time::unscaledTime;
  // At most 1000 commands run per frame; a longer stretch goes on next frame from _pc.
  for (int guard = 0; guard < 1000 && !_finished; ++guard) {
    // Running off the end counts as success, the same as quit.
    if (_pc >= _cmds.size()) {
      _finished = true;
      Engine::Get().Quit(kScriptDone);
      return;
    }
    ScriptCommand& c = _cmds[_pc];
    // Taken once per command, so a command that waits over many frames measures from its first
    // one.
    if (!_started) {
      _started = true;
      _startTime = now;
    }
    const std::string where = "script line " + std::to_string(c.line) + ": ";
    switch (c.kind) {
      case ScriptCommand::Kind::Wait:
        // The small allowance absorbs rounding: 0.4999999999 elapsed seconds are enough for wait
        // 0.5.
        if (now - _startTime + 1e-9 < c.a) return;
        Next();
        break;
      case ScriptCommand::Kind::WaitEvent: {
        bool hit = false;
        for (auto& e : _seen)
          if (Matches(e, c)) hit = true;
        if (hit) {
          Next();
          break;
        }
        // These events did not match, so they are dropped rather than tested again next frame.
        _seen.clear();
        if (now - _startTime >= timeoutSeconds) {
          Fail(kScriptTimeout, where + "timed out waiting for event " + c.text);
          return;
        }
        return;
      }
      case ScriptCommand::Kind::WaitBar: {
        float ratio = 0;
        // The allowance is needed because the ratio is a float and the limits are doubles: 0.9f is
        // about 0.89999998 and still passes a MIN of 0.9.
        if (g_bar && g_bar(ratio) && ratio >= c.a - 1e-6 && ratio <= c.b + 1e-6) {
          Next();
          break;
        }
        if (now - _startTime >= timeoutSeconds) {
          Fail(kScriptTimeout, where + "timed out waiting for the power bar");
          return;
        }
        return;
      }
      case ScriptCommand::Kind::Tap:
      case ScriptCommand::Kind::TapIf:
      case ScriptCommand::Kind::TapAt:
        // A tap takes two frames, a press and then a release. The position is fixed at the press,
        // so a widget that moves in between does not shift the release.
        if (_tapPhase == 0) {
          if (c.kind == ScriptCommand::Kind::TapIf) {
            std::optional<Vec2> p = g_tap ? g_tap(c.text) : std::nullopt;
            if (!p) {
              // Nothing of that name on screen: go on in the same frame, as if the line were not
              // there. Showing but not usable yet (a close control counting down): wait for it.
              if (!g_shown || !g_shown(c.text)) {
                Next();
                break;
              }
              if (now - _startTime >= timeoutSeconds) {
                Fail(kScriptTimeout, where + "timed out waiting for \"" + c.text + "\" to take a tap");
                return;
              }
              return;
            }
            _tapPos = *p;
          } else if (c.kind == ScriptCommand::Kind::Tap) {
            // Unlike tap-if, a plain tap does not wait: an unresolved path ends the run at once.
            std::optional<Vec2> p = g_tap ? g_tap(c.text) : std::nullopt;
            if (!p) {
              Fail(kScriptNoWidget, where + "no active, visible, interactable widget matches \"" + c.text + "\"");
              return;
            }
            _tapPos = *p;
          } else {
            _tapPos = {static_cast<float>(c.a), static_cast<float>(c.b)};
          }
          Input::PushPointer({PointerEvent::Type::Down, _tapPos, 0});
          _tapPhase = 1;
          return;  // release on the next frame
        }
        Input::PushPointer({PointerEvent::Type::Up, _tapPos, 0});
        Next();
        // Leaves the frame after the release, so the press of a following tap falls on a later
        // one.
        return;
      case ScriptCommand::Kind::IfShown: {
        const bool shown = g_shown && g_shown(c.text);
        const size_t skipTo = c.skipTo;
        // Next must come first, since it adds one to _pc. With if-shown at index 3 and its end at
        // 5, skipTo is 6: the script goes on at 4 when shown, otherwise at 6.
        Next();
        if (!shown) _pc = skipTo;
        break;
      }
      case ScriptCommand::Kind::End:
        Next();
        break;
      case ScriptCommand::Kind::Joystick:
        // The axis is driven again each frame while held, then released once. With 0 seconds it
        // goes straight to the release.
        if (now - _startTime + 1e-9 < c.b) {
          if (g_joy) g_joy(true, static_cast<float>(c.a));
          return;
        }
        if (g_joy) g_joy(false, 0);
        Next();
        break;
      case ScriptCommand::Kind::Screenshot:
        if (!_screenshotPending) {
          _screenshotPending = true;  // taken after this frame renders
          return;
        }
        return;
      case ScriptCommand::Kind::DumpStore: {
        std::string why;
        if (!WriteWholeFile(c.text, StoreDumpText(2) + "\n", why)) {
          Fail(kScriptCannotWrite, where + "cannot write " + c.text + ": " + why);
          return;
        }
        Next();
        break;
      }
      case ScriptCommand::Kind::Census: {
        // What the scene holds now, inactive objects included: a run can check that attempts in a
        // row leave as many objects and joints behind as the first.
        int objects = 0;
        Object::ForEachObject(
            [&](GameObject*) {
              ++objects;
              return true;
            },
            true);
        // Without a counter the event carries -1, which cannot be mistaken for a scene with no
        // joints.
        const int joints = g_joints ? g_joints() : -1;
        EventLog::Emit("census", {{"objects", objects}, {"joints", joints}});
        Next();
        break;
      }
      case ScriptCommand::Kind::Quit:
        _finished = true;
        Engine::Get().Quit(kScriptDone);
        return;
    }
  }
}

void ScriptRunner::OnFrameEnd() {
  // _pc still points at the screenshot command, because OnFrameBegin returned without moving on.
  if (!_screenshotPending || _finished) return;
  ScriptCommand& c = _cmds[_pc];
  _screenshotPending = false;
  if (!g_shot || !g_shot(c.text)) {
    Fail(kScriptCannotWrite, "script line " + std::to_string(c.line) + ": cannot take a screenshot to " + c.text);
    return;
  }
  Next();
}

}  // namespace engine
