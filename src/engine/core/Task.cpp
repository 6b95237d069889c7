#include "engine/core/Task.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <new>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"

namespace engine {

// ---------------------------------------------------------------- frame pool
// Coroutine frames are recycled by size class (64-byte steps up to 4 KiB), main thread only. A
// class without a free frame carves a new one from a shared slab, so the first frame of a size
// (or one more of them than ever before) is no heap allocation either, as long as the slab lasts;
// slabs are taken 64 KiB at a time and kept.
namespace {
constexpr size_t kStep = 64;
constexpr size_t kClasses = 64;
constexpr size_t kSlabBytes = 64 * 1024;
struct FreeNode {
  FreeNode* next;
};
FreeNode* g_free[kClasses] = {};
unsigned char* g_slab = nullptr;
size_t g_slabLeft = 0;

size_t ClassOf(size_t size) { return (size + kStep - 1) / kStep; }

void* Carve(size_t bytes) {
  if (g_slabLeft < bytes) {
    // The rest of the old slab goes to the free lists, one frame of the largest class that fits
    // at a time, so nothing is lost.
    while (g_slabLeft >= kStep) {
      size_t c = std::min(g_slabLeft / kStep, kClasses - 1);
      auto* n = reinterpret_cast<FreeNode*>(g_slab);
      n->next = g_free[c];
      g_free[c] = n;
      g_slab += c * kStep;
      g_slabLeft -= c * kStep;
    }
    // Slabs live as long as the program: frames are handed out of them forever.
    g_slab = static_cast<unsigned char*>(::operator new(kSlabBytes, std::align_val_t{alignof(std::max_align_t)}));
    g_slabLeft = kSlabBytes;
  }
  void* p = g_slab;
  g_slab += bytes;
  g_slabLeft -= bytes;
  return p;
}
}  // namespace

void* Task::promise_type::operator new(std::size_t size) {
  size_t c = ClassOf(size);
  if (c < kClasses) {
    if (FreeNode* n = g_free[c]) {
      g_free[c] = n->next;
      return n;
    }
    return Carve(c * kStep);
  }
  return ::operator new(size);
}

void Task::promise_type::operator delete(void* p, std::size_t size) {
  size_t c = ClassOf(size);
  if (c < kClasses) {
    auto* n = static_cast<FreeNode*>(p);
    n->next = g_free[c];
    g_free[c] = n;
    return;
  }
  ::operator delete(p);
}

// ---------------------------------------------------------------- Task

Task& Task::operator=(Task&& o) noexcept {
  if (this != &o) {
    if (_h) _h.destroy();
    _h = o._h;
    o._h = {};
  }
  return *this;
}

Task::~Task() {
  if (_h) _h.destroy();
}

std::coroutine_handle<> Task::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
  promise_type& p = h.promise();
  if (p.continuation) {
    if (p.record) p.record->leaf = p.continuation;
    return p.continuation;
  }
  if (p.record) p.record->finished = true;
  return std::noop_coroutine();
}

void Task::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error(std::string("timed task ended by an error: ") + e.what());
  } catch (...) {
    Log::Error("timed task ended by an unknown error");
  }
  // The task ends here; the frame is at its final suspend point once this returns.
  if (record && !continuation) record->finished = true;
}

std::coroutine_handle<> Task::await_suspend(std::coroutine_handle<promise_type> parent) noexcept {
  promise_type& child = _h.promise();
  child.continuation = parent;
  child.record = parent.promise().record;
  if (child.record) child.record->leaf = _h;
  return _h;
}

void WaitAwaiter::await_suspend(std::coroutine_handle<Task::promise_type> h) {
  TaskRecord* r = h.promise().record;
  if (!r) return;  // a task that was never started: it simply stays suspended
  r->leaf = h;
  r->kind = kind;
  r->suspendFrame = Time::frameCount;
  switch (kind) {
    case WaitKind::GameSeconds:
      r->deadline = Time::time + amount;
      break;
    case WaitKind::RealSeconds:
      r->deadline = Time::unscaledTime + amount;
      break;
    case WaitKind::Until:
      r->predicate = std::move(predicate);
      break;
    default:
      break;
  }
}

bool TaskHandle::IsRunning() const {
  return record && record->inUse && record->generation == generation && !record->finished && !record->cancelled;
}

// ---------------------------------------------------------------- scheduler

TaskScheduler& TaskScheduler::Get() {
  static TaskScheduler s;
  return s;
}

TaskRecord* TaskScheduler::Acquire() {
  if (_free.empty()) {
    constexpr size_t kBlock = 256;
    _blocks.push_back(std::make_unique<TaskRecord[]>(kBlock));
    TaskRecord* b = _blocks.back().get();
    for (size_t i = kBlock; i-- > 0;) _free.push_back(&b[i]);
    // A record is in _order from its start until the sweep after it ends, so _order never holds
    // more than every record there is: starting a task never grows it.
    _order.reserve(_blocks.size() * kBlock);
  }
  TaskRecord* r = _free.back();
  _free.pop_back();
  uint32_t gen = r->generation + 1;
  *r = TaskRecord{};
  r->generation = gen;
  r->inUse = true;
  return r;
}

TaskHandle TaskScheduler::Start(Component* owner, Task task) {
  if (!task.valid()) return {};
  TaskRecord* r = Acquire();
  r->root = task.release();
  r->leaf = r->root;
  r->owner = owner;
  r->root.promise().record = r;
  // Link into the owner's list.
  r->ownerNext = owner->_taskHead;
  if (owner->_taskHead) owner->_taskHead->ownerPrev = r;
  owner->_taskHead = r;
  ++owner->_taskCount;
  _order.push_back(r);
  ++_live;
  TaskHandle h{r, r->generation};
  Resume(r);  // runs the body at once up to its first wait
  return h;
}

void TaskScheduler::Resume(TaskRecord* r) {
  r->kind = WaitKind::None;
  r->predicate = nullptr;
  r->running = true;
  r->leaf.resume();
  r->running = false;
  if (r->finished || r->cancelled) Cancel(r);
}

// Unlinks and destroys the task's frames. A task that is running right now (it stopped itself)
// is only marked; Resume finishes the job when the body suspends.
void TaskScheduler::Cancel(TaskRecord* r) {
  if (!r->inUse) return;
  r->cancelled = true;
  if (r->running) return;
  if (Component* o = r->owner) {
    if (r->ownerPrev) r->ownerPrev->ownerNext = r->ownerNext;
    else o->_taskHead = r->ownerNext;
    if (r->ownerNext) r->ownerNext->ownerPrev = r->ownerPrev;
    --o->_taskCount;
    r->owner = nullptr;
  }
  if (r->root) {
    auto root = r->root;
    r->root = {};
    root.destroy();
  }
  r->predicate = nullptr;
  _needSweep = true;
}

void TaskScheduler::Release(TaskRecord* r) {
  r->inUse = false;
  ++r->generation;
  _free.push_back(r);
  --_live;
}

void TaskScheduler::Stop(TaskHandle h) {
  if (!h.record || h.record->generation != h.generation || !h.record->inUse) return;
  Cancel(h.record);
}

void TaskScheduler::StopAll(Component* owner) {
  TaskRecord* r = owner->_taskHead;
  while (r) {
    TaskRecord* next = r->ownerNext;
    Cancel(r);
    r = next;
  }
}

bool TaskScheduler::Ready(const TaskRecord* r, int64_t frame) const {
  if (r->suspendFrame >= frame) return false;
  switch (r->kind) {
    case WaitKind::NextFrame:
      return true;
    case WaitKind::GameSeconds:
      return Time::time >= r->deadline;
    case WaitKind::RealSeconds:
      return Time::unscaledTime >= r->deadline;
    case WaitKind::Until:
      return !r->predicate || r->predicate();
    default:
      return false;
  }
}

void TaskScheduler::ResumeMain() {
  const int64_t frame = Time::frameCount;
  size_t n = _order.size();  // tasks started during this pass wait for the next frame
  for (size_t i = 0; i < n; ++i) {
    TaskRecord* r = _order[i];
    if (!r->inUse || r->cancelled || r->running) continue;
    if (r->kind == WaitKind::EndOfFrame || r->kind == WaitKind::None) continue;
    if (Ready(r, frame)) Resume(r);
  }
  Sweep();
}

void TaskScheduler::ResumeEndOfFrame() {
  size_t n = _order.size();
  for (size_t i = 0; i < n; ++i) {
    TaskRecord* r = _order[i];
    if (!r->inUse || r->cancelled || r->running) continue;
    if (r->kind == WaitKind::EndOfFrame) Resume(r);
  }
  Sweep();
}

void TaskScheduler::Sweep() {
  if (!_needSweep) return;
  size_t w = 0;
  for (size_t i = 0; i < _order.size(); ++i) {
    TaskRecord* r = _order[i];
    if (r->cancelled && !r->running && !r->root) {
      Release(r);
    } else {
      _order[w++] = r;
    }
  }
  _order.resize(w);
  _needSweep = false;
}

void TaskScheduler::Clear() {
  for (size_t i = 0; i < _order.size(); ++i) {
    TaskRecord* r = _order[i];
    if (r->inUse && !r->running) Cancel(r);
  }
  Sweep();
}

}  // namespace engine
