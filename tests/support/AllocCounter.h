#pragma once
// Heap allocations counted by a replaced global operator new (AllocCounter.cpp, linked into the
// test binaries that count). Only threads that turn counting on are counted, so background
// threads (the store's syncer, clip rendering) neither hide nor fake a result.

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
void Reset();         // the total back to zero

// Counts the calling thread's allocations while it lives.
struct Scope {
  Scope() { Count(true); }
  ~Scope() { Count(false); }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
};

}  // namespace alloccount
