#include "engine/core/Engine.h"

#include <algorithm>

#include "engine/core/Content.h"
#include "engine/core/Object.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"

namespace engine {

Engine& Engine::Get() {
  static Engine e;
  return e;
}

void Engine::AddSystem(EngineSystem* s) {
  if (std::find(_systems.begin(), _systems.end(), s) != _systems.end()) return;
  _systems.push_back(s);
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
  float capped = std::min(static_cast<float>(realDelta), Time::maximumDeltaTime);
  float scale = std::max(0.f, Time::timeScale);
  float dt = capped * scale;
  Time::deltaTime = dt;
  Time::time += dt;

  SceneManager::Tick();
  Scene& scene = Scene::Current();
  for (auto* s : _systems) s->OnFrameBegin();
  scene.RunStarts();

  // Fixed steps: each step advances fixedDeltaTime game seconds.
  _accumulator += dt;
  int steps = 0;
  while (Time::fixedDeltaTime > 0 && _accumulator + 1e-7 >= Time::fixedDeltaTime && steps < maxStepsPerFrame) {
    float fdt = Time::fixedDeltaTime;
    _accumulator -= fdt;
    ++steps;
    ++_fixedSteps;
    Time::inFixedTimeStep = true;
    Time::deltaTime = fdt;
    scene.RunFixedUpdate();
    for (auto* s : _systems) s->OnFixedStep(fdt);
    Time::inFixedTimeStep = false;
    Time::deltaTime = dt;
    scene.RunStarts();
  }
  if (steps == maxStepsPerFrame) _accumulator = 0;
  if (_accumulator < 0) _accumulator = 0;

  scene.RunUpdate();
  TaskScheduler::Get().ResumeMain();
  for (auto* s : _systems) s->OnAnimate(dt);
  scene.RunLateUpdate();
  for (auto* s : _systems) s->OnRender();
  TaskScheduler::Get().ResumeEndOfFrame();
  scene.TickDelayedDestroys();
  scene.ProcessDestroyQueue();
  for (auto* s : _systems) s->OnFrameEnd();
}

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
