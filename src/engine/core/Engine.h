#pragma once
// The frame loop. One frame:
//   input -> fixed steps (FixedUpdate, physics step, contact callbacks) as the accumulated game
//   time allows -> Update -> timed tasks -> animation -> LateUpdate -> render -> end-of-frame
//   tasks -> deferred destruction.
// Modules plug in as systems (physics, animation, rendering, audio, input, automation).
#include <cstdint>
#include <vector>

namespace engine {

class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void OnFrameBegin() {}           // input
  virtual void OnFixedStep(float /*dt*/) {}  // after FixedUpdate: physics step and callbacks
  virtual void OnAnimate(float /*dt*/) {}  // after the timed tasks
  virtual void OnRender() {}               // after LateUpdate
  virtual void OnFrameEnd() {}             // after the end-of-frame tasks and destruction
  virtual void OnShutdown() {}
  // Lower runs first within each phase.
  virtual int order() const { return 0; }
};

// Where a frame's time goes (benchmarks): wall seconds summed per phase and per system while
// Engine::profile points at one.
struct FrameProfile {
  enum Phase {
    kFrameBegin, kStarts, kFixedUpdate, kFixedSystems, kUpdate, kTasks, kAnimate, kLateUpdate, kRender,
    kEndOfFrame, kDestroy, kFrameEnd, kPhaseCount
  };
  static const char* PhaseName(int phase);
  static constexpr int kMaxSystems = 64;
  double phaseSeconds[kPhaseCount]{};
  const EngineSystem* systems[kMaxSystems]{};
  const char* systemTypes[kMaxSystems]{};  // mangled type names (the systems may be gone by the time they are read)
  double systemSeconds[kMaxSystems]{};
  int systemCount = 0;
  // Inside the physics system: the physics library's own world steps, and the contact callbacks
  // (the components' collision and trigger handlers); the rest is the engine's bookkeeping.
  double physicsLibrarySeconds = 0;
  double physicsDispatchSeconds = 0;
  int64_t frames = 0;
  void Clear() { *this = FrameProfile{}; }
  double& SecondsOf(const EngineSystem* s);
};

class Engine {
 public:
  static Engine& Get();

  void AddSystem(EngineSystem* s);
  void RemoveSystem(EngineSystem* s);

  // Advances one frame by realDelta real seconds.
  void RunFrame(double realDelta);

  void Quit(int exitCode = 0) {
    _quit = true;
    _exitCode = exitCode;
  }
  bool quitRequested() const { return _quit; }
  int exitCode() const { return _exitCode; }

  // The game time gathered toward the next fixed step. A run that sets it back to what another
  // run had at the same moment of its course takes its steps at the same frames from there on.
  double stepPhase() const { return _accumulator; }
  void SetStepPhase(double accumulated) { _accumulator = accumulated; }

  // Fixed steps taken since start (tests and benchmarks).
  int64_t fixedStepCount() const { return _fixedSteps; }
  // Upper bound on fixed steps per frame, so a slow frame cannot snowball.
  int maxStepsPerFrame = 20;

  // The windowed program's frame clock as the game asks for it: a fixed real frame time instead of
  // the clock's (0: the clock's own), and the least wall time a frame is held (0: about a 60th of
  // a second). A replay plays on the fixed clock and shows its slow motion by holding frames.
  double fixedFrameSeconds = 0;
  double minFrameWallSeconds = 0;

  // When set, every frame adds its timings here (benchmarks; off in the game).
  FrameProfile* profile = nullptr;

  // Tears every object, task and system state down (tests, shutdown).
  void Reset();
  void Shutdown();

 private:
  template <class F>
  void Timed(int phase, F&& f);
  template <class F>
  void EachSystem(int phase, F&& f);

  std::vector<EngineSystem*> _systems;
  double _accumulator = 0;
  int64_t _fixedSteps = 0;
  bool _quit = false;
  int _exitCode = 0;
};

}  // namespace engine
