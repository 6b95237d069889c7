// The first full-power flight in the real game scene touches no heap on the frame loop's
// thread: from a second after the strike to the frame before the attempt ends (the result
// screen's frame stores the result and is not play). Hits, blood, torn limbs, sounds, points,
// slow motion and the countdown all come from what the scene made at its start.
#include "AllocCounter.h"
#include "GameFixture.h"

using namespace engine;

namespace {

class FirstFlight : public GameSceneTest<> {
 protected:
  void OnEvent(std::string_view type, const EventField*, size_t) override {
    if (type == "attempt_end") ended = true;
    if (type == "points") ++points;
  }
  bool ended = false;
  int points = 0;
};

TEST_F(FirstFlight, AllocatesNothingOnTheFrameLoop) {
  if (!FB_COUNT_ALLOCATIONS) GTEST_SKIP() << "allocations are not counted under the sanitizers";
  pcm->PowerTest(1.0f);
  Frames(2 * 60);  // the strike lands 0.8 s after the tap; the flight is under way
  ASSERT_TRUE(BadLogic::playing);
  alloccount::Reset();
  alloccount::Count(true);  // the frame loop's thread only
  long beforeLastFrame = 0;
  int frames = 0;
  for (; frames < 60 * 60 && !ended; ++frames) {
    beforeLastFrame = alloccount::Total();
    Frames(1);
  }
  alloccount::Count(false);
  ASSERT_TRUE(ended) << "the attempt never ended";
  EXPECT_GT(frames, 120);
  EXPECT_GT(points, 0);
  EXPECT_EQ(beforeLastFrame, 0) << "heap allocations in the flight";
  // The counter is live.
  const long before = alloccount::Total();
  alloccount::Count(true);
  void* volatile probe = ::operator new(32);
  ::operator delete(probe);
  alloccount::Count(false);
  EXPECT_EQ(alloccount::Total() - before, 1);
}

}  // namespace
