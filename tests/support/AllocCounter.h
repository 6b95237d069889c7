#pragma once
// Heap allocations counted by a replaced global operator new (AllocCounter.cpp, linked into the
// test and benchmark binaries that count). Only threads that turn counting on are counted, so
// background threads (the store's syncer, clip rendering) neither hide nor fake a result; All()
// counts every thread for the benchmarks that report both.

// The sanitizers bring their own allocator and their builds allocate differently; the
// no-allocation tests are left to the plain builds.
#if defined(__SANITIZE_ADDRESS__)
#define FB_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FB_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef FB_COUNT_ALLOCATIONS
#define FB_COUNT_ALLOCATIONS 1
#endif

namespace alloccount {

void Count(bool on);  // counting on or off for the calling thread
long Total();         // allocations counted so far, on every thread that counted
void Reset();         // the total (and All) back to zero
long All();           // every allocation on every thread, counting or not (for the benchmarks)
// Called at each allocation with whether the calling thread counts (a benchmark's tracer); it must
// not allocate. Null: none.
void SetHook(void (*hook)(bool counted));

// Counts the calling thread's allocations while it lives.
struct Scope {
  Scope() { Count(true); }
  ~Scope() { Count(false); }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
};

}  // namespace alloccount
