#pragma once
// Timed tasks: C++20 coroutines owned by a component.
//
//   Task Blink() {
//     co_await WaitSeconds(0.5f);      // game time: stands still while the time scale is 0
//     co_await WaitRealSeconds(1.f);   // real time
//     co_await NextFrame();
//     co_await EndOfFrame();
//     co_await WaitUntil([this] { return _ready; });
//     co_await OtherTask();            // runs another task inline and waits for it
//   }
//   StartTask(Blink());
//
// A task started with StartTask runs at once up to its first wait, then resumes at the frame's
// task point (after Update) or, for EndOfFrame, after rendering. A wait taken in one frame is
// checked from the next frame on, so a task resumes at most once per task point. Cancelling
// destroys the coroutine frame (and any task it is waiting on): locals are destructed and
// nothing dangles. Frames come from a pool, so starting tasks in steady play does not touch the
// heap.
#include <version>
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
// The browser build's C++ library (Emscripten's libc++ 13) still has the coroutine types under
// experimental; the compiler accepts them there.
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#else
#include <coroutine>
#endif
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class Component;
struct TaskRecord;

class Task {
 public:
  struct promise_type {
    TaskRecord* record = nullptr;
    std::coroutine_handle<> continuation;  // the task waiting on this one, if any

    Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();

    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);
  };
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(Handle h) : _h(h) {}
  Task(Task&& o) noexcept : _h(o._h) { o._h = {}; }
  Task& operator=(Task&& o) noexcept;
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task();

  bool valid() const { return static_cast<bool>(_h); }
  Handle release() {
    Handle h = _h;
    _h = {};
    return h;
  }

  // Awaiting a task runs it inline; the awaiting task continues when it finishes.
  bool await_ready() const noexcept { return !_h || _h.done(); }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> parent) noexcept;
  void await_resume() const noexcept {}

 private:
  Handle _h;
};

enum class WaitKind : uint8_t { None, NextFrame, GameSeconds, RealSeconds, EndOfFrame, Until };

struct WaitAwaiter {
  WaitKind kind;
  double amount = 0;
  std::function<bool()> predicate;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Task::promise_type> h);
  void await_resume() const noexcept {}
};

inline WaitAwaiter WaitSeconds(float gameSeconds) { return {WaitKind::GameSeconds, gameSeconds, {}}; }
inline WaitAwaiter WaitRealSeconds(float realSeconds) { return {WaitKind::RealSeconds, realSeconds, {}}; }
inline WaitAwaiter NextFrame() { return {WaitKind::NextFrame, 0, {}}; }
inline WaitAwaiter EndOfFrame() { return {WaitKind::EndOfFrame, 0, {}}; }
inline WaitAwaiter WaitUntil(std::function<bool()> pred) { return {WaitKind::Until, 0, std::move(pred)}; }

// Identifies one started task; stays safe to use after the task has ended.
struct TaskHandle {
  TaskRecord* record = nullptr;
  uint32_t generation = 0;
  bool IsRunning() const;
};

struct TaskRecord {
  Task::Handle root;
  std::coroutine_handle<> leaf;  // the innermost task frame that is suspended
  Component* owner = nullptr;
  TaskRecord* ownerPrev = nullptr;
  TaskRecord* ownerNext = nullptr;
  WaitKind kind = WaitKind::None;
  double deadline = 0;
  int64_t suspendFrame = 0;
  std::function<bool()> predicate;
  uint32_t generation = 0;
  bool running = false;
  bool cancelled = false;
  bool finished = false;
  bool inUse = false;
};

// Owns every live task; the frame loop calls ResumeMain after Update and ResumeEndOfFrame after
// rendering.
class TaskScheduler {
 public:
  static TaskScheduler& Get();
  TaskHandle Start(Component* owner, Task task);
  void Stop(TaskHandle h);
  void StopAll(Component* owner);
  void ResumeMain();
  void ResumeEndOfFrame();
  size_t liveCount() const { return _live; }
  // Cancels everything (engine shutdown and tests).
  void Clear();

 private:
  void Resume(TaskRecord* r);
  void Cancel(TaskRecord* r);
  void Release(TaskRecord* r);
  TaskRecord* Acquire();
  void Sweep();
  bool Ready(const TaskRecord* r, int64_t frame) const;

  std::vector<TaskRecord*> _order;  // start order
  std::vector<TaskRecord*> _free;
  std::vector<std::unique_ptr<TaskRecord[]>> _blocks;
  size_t _live = 0;
  bool _needSweep = false;
};

}  // namespace engine
