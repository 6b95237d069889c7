/*
 * Turns a callback and a delay into a task on the owner, one coroutine serving both clocks.
 */
#include "engine/core/Task.h"
#include "game/flow/TaskUtil.h"

namespace {
// The action is taken by value so that the coroutine still holds it after the wait.
engine::Task DelayedCall(std::function<void()> action, float delay, bool realTime) {
  if (realTime)
    co_await engine::WaitRealSeconds(delay);
  else
    co_await engine::WaitSeconds(delay);
  action();
}
}  // namespace

void TaskUtil::Schedule(engine::Component* owner, std::function<void()> action, float delay) {
  // With a null owner the action is dropped and never runs.
  if (owner) owner->StartTask(DelayedCall(std::move(action), delay, true));
}

void TaskUtil::ScheduleWithTimeScale(engine::Component* owner, std::function<void()> action, float delay) {
  if (owner) owner->StartTask(DelayedCall(std::move(action), delay, false));
}
