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

  // Fixed steps taken since start (tests and benchmarks).
  int64_t fixedStepCount() const { return _fixedSteps; }
  // Upper bound on fixed steps per frame, so a slow frame cannot snowball.
  int maxStepsPerFrame = 20;

  // Tears every object, task and system state down (tests, shutdown).
  void Reset();
  void Shutdown();

 private:
  std::vector<EngineSystem*> _systems;
  double _accumulator = 0;
  int64_t _fixedSteps = 0;
  bool _quit = false;
  int _exitCode = 0;
};

}  // namespace engine
