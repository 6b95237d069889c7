/*
 * Drives the game one frame at a time. RunFrame sets the clocks, lets SceneManager switch scenes,
 * then goes through a fixed order of phases shared by the current scene, the task scheduler and
 * the registered systems. Scaled frame time collects in an accumulator that is spent in equal
 * fixed steps, and the remainder carries into the next frame. While a profile is set, Timed and
 * EachSystem add each phase's duration to it.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <chrono>
#include <typeinfo>

#include "engine/core/Content.h"
#include "engine/core/Object.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"

namespace engine {

Engine& Engine::Get() {
  static Engine e;
  return e;
}

const char* FrameProfile::PhaseName(int phase) {
  static const char* const kNames[kPhaseCount] = {"frame begin", "starts",   "fixed update", "fixed systems",
                                                  "update",      "tasks",    "animate",      "late update",
                                                  "render",      "end of frame", "destroy", "frame end"};
  return phase >= 0 && phase < kPhaseCount ? kNames[phase] : "?";
}

double& FrameProfile::SecondsOf(const EngineSystem* s) {
  for (int i = 0; i < systemCount; ++i)
    if (systems[i] == s) return systemSeconds[i];
  // Once the table is full, systems without a slot add their time to the last one, so that entry
  // may cover several systems.
  if (systemCount == kMaxSystems) return systemSeconds[kMaxSystems - 1];
  systems[systemCount] = s;
  systemTypes[systemCount] = typeid(*s).name();
  return systemSeconds[systemCount++];
}

namespace {
double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

template <class F>
void Engine::Timed(int phase, F&& f) {
  FrameProfile* p = profile;  // the timed code may switch profiling off
  if (!p) {
    f();
    return;
  }
  double t0 = Now();
  f();
  p->phaseSeconds[phase] += Now() - t0;
}

template <class F>
void Engine::EachSystem(int phase, F&& f) {
  FrameProfile* p = profile;
  if (!p) {
    for (auto* s : _systems) f(s);
    return;
  }
  double t0 = Now();
  for (auto* s : _systems) {
    double ts = Now();
    f(s);
    p->SecondsOf(s) += Now() - ts;
  }
  p->phaseSeconds[phase] += Now() - t0;
}

void Engine::AddSystem(EngineSystem* s) {
  if (std::find(_systems.begin(), _systems.end(), s) != _systems.end()) return;
  _systems.push_back(s);
  // Systems run in ascending order(); the stable sort keeps those of equal order in the sequence
  // they were added.
  std::stable_sort(_systems.begin(), _systems.end(), [](auto* a, auto* b) { return a->order() < b->order(); });
}

void Engine::RemoveSystem(EngineSystem* s) {
  _systems.erase(std::remove(_systems.begin(), _systems.end(), s), _systems.end());
}

void Engine::RunFrame(double realDelta) {
  if (realDelta < 0) realDelta = 0;
  ++Time::frameCount;
  Time::unscaledDeltaTime = static_cast<float>(realDelta);
  Time::unscaledTime += realDelta;
  Time::realtimeSinceStartup = Time::unscaledTime;
  // The cap comes before the scale: with a maximum of 0.1 and a timeScale of 2, a 0.5 s frame
  // gives a dt of 0.2, while unscaledTime still advances by 0.5.
  float capped = std::min(static_cast<float>(realDelta), Time::maximumDeltaTime);
  float scale = std::max(0.f, Time::timeScale);
  float dt = capped * scale;
  Time::deltaTime = dt;
  Time::time += dt;

  SceneManager::Tick();
  Scene& scene = Scene::Current();
  if (profile) ++profile->frames;
  EachSystem(FrameProfile::kFrameBegin, [](EngineSystem* s) { s->OnFrameBegin(); });
  Timed(FrameProfile::kStarts, [&] { scene.RunStarts(); });

  // Fixed steps: each step advances fixedDeltaTime game seconds.
  _accumulator += dt;
  int steps = 0;
  // With a fixed step of 0.02 and 0.05 accumulated, two steps run and 0.01 stays for later. The
  // tolerance lets a step run when rounding leaves the sum just short.
  while (Time::fixedDeltaTime > 0 && _accumulator + 1e-7 >= Time::fixedDeltaTime && steps < maxStepsPerFrame) {
    float fdt = Time::fixedDeltaTime;
    _accumulator -= fdt;
    ++steps;
    ++_fixedSteps;
    Time::inFixedTimeStep = true;
    // Code inside the step reads the step length from deltaTime; the frame's value is put back
    // afterwards.
    Time::deltaTime = fdt;
    Timed(FrameProfile::kFixedUpdate, [&] { scene.RunFixedUpdate(); });
    EachSystem(FrameProfile::kFixedSystems, [fdt](EngineSystem* s) { s->OnFixedStep(fdt); });
    Time::inFixedTimeStep = false;
    Time::deltaTime = dt;
    Timed(FrameProfile::kStarts, [&] { scene.RunStarts(); });
  }
  // Reaching the step limit drops the backlog, so later frames do not have to catch up.
  if (steps == maxStepsPerFrame) _accumulator = 0;
  // The tolerance above can leave the sum slightly below zero.
  if (_accumulator < 0) _accumulator = 0;

  Timed(FrameProfile::kUpdate, [&] { scene.RunUpdate(); });
  Timed(FrameProfile::kTasks, [] { TaskScheduler::Get().ResumeMain(); });
  EachSystem(FrameProfile::kAnimate, [dt](EngineSystem* s) { s->OnAnimate(dt); });
  Timed(FrameProfile::kLateUpdate, [&] { scene.RunLateUpdate(); });
  EachSystem(FrameProfile::kRender, [](EngineSystem* s) { s->OnRender(); });
  Timed(FrameProfile::kEndOfFrame, [] { TaskScheduler::Get().ResumeEndOfFrame(); });
  Timed(FrameProfile::kDestroy, [&] {
    scene.TickDelayedDestroys();
    scene.ProcessDestroyQueue();
  });
  EachSystem(FrameProfile::kFrameEnd, [](EngineSystem* s) { s->OnFrameEnd(); });
}

// Unlike Shutdown, this leaves the systems registered and does not call their OnShutdown.
void Engine::Reset() {
  Scene::Current().Clear();
  TaskScheduler::Get().Clear();
  Content::ClearCache();
  Time::Reset();
  _accumulator = 0;
  _fixedSteps = 0;
  _quit = false;
  _exitCode = 0;
}

void Engine::Shutdown() {
  Scene::Current().Clear();
  TaskScheduler::Get().Clear();
  for (auto* s : _systems) s->OnShutdown();
  _systems.clear();
}

}  // namespace engine
