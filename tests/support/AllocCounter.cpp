/*
 * Replaces the global operator new and delete with malloc-backed versions that count each
 * allocation on its way through. The forms of new all pass through Note, which raises a total for
 * every thread, a second one only for threads that switched counting on, and then calls the hook
 * if one is set. A caller resets the totals, turns counting on for its own thread, runs the code
 * and reads Total. Frees are not counted.
 */
#include "AllocCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
thread_local bool t_counting = false;
// Constant-initialised, so allocations made by static initialisers before main find the counters
// ready.
std::atomic<long> g_total{0};
std::atomic<long> g_all{0};
std::atomic<void (*)(bool)> g_hook{nullptr};
}  // namespace

namespace alloccount {
void Count(bool on) { t_counting = on; }
long Total() { return g_total.load(std::memory_order_relaxed); }
long All() { return g_all.load(std::memory_order_relaxed); }
// Leaves each thread's counting flag and the hook as they were.
void Reset() {
  g_total.store(0, std::memory_order_relaxed);
  g_all.store(0, std::memory_order_relaxed);
}
void SetHook(void (*hook)(bool counted)) { g_hook.store(hook); }
}  // namespace alloccount

// Every form of new and delete is replaced, so that whatever allocates (a nothrow new in the
// standard library, an array) is freed by its partner: the sanitizers check that they match.
namespace {
// Runs before the memory is requested, so a failed attempt counts too. A hook that allocated would
// re-enter here and recurse.
void Note() {
  g_all.fetch_add(1, std::memory_order_relaxed);
  if (t_counting) g_total.fetch_add(1, std::memory_order_relaxed);
  if (auto* hook = g_hook.load(std::memory_order_relaxed)) hook(t_counting);
}
void* Allocate(std::size_t n) {
  Note();
  // malloc(0) may return null, which the throwing new would take for failure.
  return std::malloc(n ? n : 1);
}
void* AllocateAligned(std::size_t n, std::align_val_t a) {
  Note();
  std::size_t al = static_cast<std::size_t>(a);
  // aligned_alloc wants a multiple of the alignment: 40 bytes at 32 become 64.
  return std::aligned_alloc(al, (n + al - 1) / al * al);
}
}  // namespace

void* operator new(std::size_t n) {
  if (void* p = Allocate(n)) return p;
  throw std::bad_alloc();
}
// Forwards to the single-object form, so an array counts once.
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) {
  if (void* p = AllocateAligned(n, a)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return AllocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return AllocateAligned(n, a); }
// GCC takes the free() of our own operator new's malloc for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
// free also releases aligned_alloc memory, so the alignment goes unused.
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop
