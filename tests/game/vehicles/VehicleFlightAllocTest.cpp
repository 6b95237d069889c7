// A full strike on the busiest vehicle level and the busiest gun level touches no heap on the
// frame loop's thread from the ride's first frames to the end of the attempt: the drive, the
// break with its flung pieces, the pusher's volleys and the hazards along the flight all run on
// what the scene made when it started.
#include "AllocCounter.h"
#include "game/weapons/BulletContainer.h"

#include "VehicleSceneFixture.h"

using namespace engine;

namespace {

class VehicleFlight : public VehicleSceneTest<::testing::TestWithParam<int>> {
 protected:
  void SetUp() override {
    startLevel = GetParam();
    VehicleSceneTest<::testing::TestWithParam<int>>::SetUp();
    UntilReady();
  }
};

TEST_P(VehicleFlight, AllocatesNothingOnTheFrameLoopFromTheRideToTheEnd) {
  if (!FB_COUNT_ALLOCATIONS) GTEST_SKIP() << "allocations are not counted under the sanitizers";
  Strike(1.0f);
  Frames(3);  // the strike's own frame sends its analytics; the ride is under way after it
  ASSERT_TRUE(Seen("vehicle", "ride"));
  ASSERT_FALSE(Seen("vehicle", "break"));
  // The fixture's own event list would allocate; make room for everything an attempt logs.
  events.reserve(events.size() + 4096);
  alloccount::Reset();
  alloccount::Count(true);
  long beforeLastFrame = 0;
  for (int frames = 0; frames < 60 * 60 && !Seen("attempt_end"); ++frames) {
    beforeLastFrame = alloccount::Total();
    Frames(1);
  }
  alloccount::Count(false);
  ASSERT_TRUE(Seen("attempt_end")) << "the attempt never ended";
  EXPECT_TRUE(Seen("vehicle", "break"));
  EXPECT_EQ(beforeLastFrame, 0) << "heap allocations in the ride and flight of level " << GetParam();
  ASSERT_NE(BulletContainer::Instance, nullptr);
  EXPECT_EQ(BulletContainer::Instance->totalGrown(), 0) << "a projectile pool had to grow";
}

INSTANTIATE_TEST_SUITE_P(Levels, VehicleFlight, ::testing::Values(45, 49));

}  // namespace
