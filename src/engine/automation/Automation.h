#pragma once
// Hooks through which the automation script reaches the game and the presentation modules, and
// the runner that plays a script inside the real frame loop.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/automation/Script.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"

namespace engine {

class Automation {
 public:
  // The power bar: true with the ratio while it swings.
  using BarProbe = std::function<bool(float& ratio)>;
  // Canvas centre of the first active, visible, interactable widget whose path ends with path.
  using TapResolver = std::function<std::optional<Vec2>(std::string_view path)>;
  // Whether a widget whose path ends with path is on screen (active and visible), whether or not
  // it can take a tap yet.
  using ShownProbe = std::function<bool(std::string_view path)>;
  // Holds (active) or releases the on-screen joystick's horizontal axis.
  using JoystickDriver = std::function<void(bool active, float horizontal)>;
  // Writes a PNG of the last rendered frame.
  using Screenshot = std::function<bool(const std::string& file)>;
  // The number of joints in the scene (every kind the physics module has, inactive ones too).
  using JointCounter = std::function<int()>;

  static void SetBarProbe(BarProbe p);
  static void SetTapResolver(TapResolver r);
  static void SetJoystickDriver(JoystickDriver d);
  static void SetScreenshot(Screenshot s);
  static void SetShownProbe(ShownProbe p);
  static void SetJointCounter(JointCounter c);
  static const BarProbe& barProbe();
  static const TapResolver& tapResolver();
  static const JoystickDriver& joystickDriver();
  static const Screenshot& screenshot();
  static const ShownProbe& shownProbe();
  static const JointCounter& jointCounter();
};

// Exit codes of a scripted run.
// kScriptCannotWrite: a file the run was asked to write (a screenshot, a store dump, the event log)
// did not reach the disk.
enum ScriptExit { kScriptDone = 0, kScriptUsage = 2, kScriptTimeout = 3, kScriptNoWidget = 4, kScriptCannotWrite = 5 };

class ScriptRunner : public EngineSystem {
 public:
  explicit ScriptRunner(std::vector<ScriptCommand> commands);
  ~ScriptRunner() override;
  void OnFrameBegin() override;
  void OnFrameEnd() override;
  int order() const override { return 1000; }  // after everything else in each phase
  bool finished() const { return _finished; }
  // Longest real time a wait-event / wait-bar may take.
  double timeoutSeconds = 300;

 private:
  struct Seen {
    std::string type;
    std::vector<std::pair<std::string, std::string>> fields;
  };
  bool Matches(const Seen& e, const ScriptCommand& c) const;
  void Fail(int code, const std::string& msg);
  void Next();

  std::vector<ScriptCommand> _cmds;
  size_t _pc = 0;
  bool _started = false;  // current command has begun
  double _startTime = 0;
  bool _finished = false;
  int _listener = 0;
  std::vector<Seen> _seen;  // events since the previous command finished
  int _tapPhase = 0;
  Vec2 _tapPos;
  bool _screenshotPending = false;
};

}  // namespace engine
