// The first full-power flight in the real game scene touches no heap on the frame loop's
// thread: from a second after the strike to the frame before the attempt ends (the result
// screen's frame stores the result and is not play). Hits, blood, torn limbs, sounds, points,
// slow motion and the countdown all come from what the scene made at its start.
#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

#include "GameSceneFixture.h"
#include "engine/core/Time.h"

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

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
const std::thread::id g_mainThread = std::this_thread::get_id();
}  // namespace

#if FB_COUNT_ALLOCATIONS
void* operator new(std::size_t n) {
  if (g_counting.load(std::memory_order_relaxed) && std::this_thread::get_id() == g_mainThread)
    g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
#endif

using namespace engine;

namespace {

class FirstFlight : public GameSceneTest<> {
 protected:
  void OnEvent(std::string_view type, const EventField*, size_t) override {
    if (type == "attempt_end") ended = true;
    if (type == "joint_break") ++breaks;
    if (type == "points") ++points;
  }
  bool ended = false;
  int breaks = 0, points = 0;
};

TEST_F(FirstFlight, AllocatesNothingOnTheFrameLoop) {
  if (!FB_COUNT_ALLOCATIONS) GTEST_SKIP() << "allocations are not counted under the sanitizers";
  pcm->PowerTest(1.0f);
  Frames(2 * 60);  // the strike lands 0.8 s after the tap; the flight is under way
  ASSERT_TRUE(BadLogic::playing);
  g_allocations = 0;
  g_counting = true;
  long beforeLastFrame = 0;
  int frames = 0;
  for (; frames < 60 * 60 && !ended; ++frames) {
    beforeLastFrame = g_allocations.load();
    Frames(1);
  }
  g_counting = false;
  ASSERT_TRUE(ended) << "the attempt never ended";
  EXPECT_GT(frames, 120);
  EXPECT_GT(points, 0);
  EXPECT_EQ(beforeLastFrame, 0) << "heap allocations in the flight";
  // The counter is live.
  const long before = g_allocations.load();
  g_counting = true;
  void* volatile probe = ::operator new(32);
  ::operator delete(probe);
  g_counting = false;
  EXPECT_EQ(g_allocations.load() - before, 1);
}

}  // namespace
