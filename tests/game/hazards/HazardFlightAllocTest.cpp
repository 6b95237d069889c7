// Full-power flights through the busiest hazard levels (saws, bumpers and TNT; turrets, wind and
// a sliding block; everything at once with a meteor) touch no heap on the frame loop's thread:
// every shard, projectile, explosion and streak comes from a pool the scene made at its start.
#include "AllocCounter.h"
#include "GameFixture.h"
#include "game/flow/LevelData.h"
#include "game/flow/NewBar.h"
#include "game/weapons/BulletContainer.h"

using namespace engine;

namespace {

class HazardFlight : public GameSceneTest<::testing::TestWithParam<int>> {
 protected:
  void BeforeScene() override {
    LevelData::SetCurLevel(GetParam());
    LevelData::SetMaxLevelUnlocked(GetParam());
  }
  void OnEvent(std::string_view type, const EventField*, size_t) override {
    if (type == "attempt_end") ended = true;
    if (type == "explosion") ++explosions;
    if (type == "shot") ++shots;
  }
  bool ended = false;
  int explosions = 0, shots = 0;
};

TEST_P(HazardFlight, AllocatesNothingOnTheFrameLoop) {
  if (!FB_COUNT_ALLOCATIONS) GTEST_SKIP() << "allocations are not counted under the sanitizers";
  // The player's full strike: a tap while the swinging bar stands at its top.
  for (int i = 0; i < 600; ++i) {
    auto* bar = pcm->newBar.get();
    if (bar && bar->IsSwinging() && bar->GetRatio() >= 0.95f) break;
    Frames(1);
  }
  pcm->OnFinishPress();
  Frames(2 * 60);  // the strike lands 0.8 s after the tap; the flight is under way
  ASSERT_TRUE(BadLogic::playing);
  alloccount::Reset();
  alloccount::Count(true);
  long beforeLastFrame = 0;
  for (int frames = 0; frames < 60 * 60 && !ended; ++frames) {
    beforeLastFrame = alloccount::Total();
    Frames(1);
  }
  alloccount::Count(false);
  ASSERT_TRUE(ended) << "the attempt never ended";
  EXPECT_GT(explosions + shots, 0) << "the level's hazards never went off";
  EXPECT_EQ(beforeLastFrame, 0) << "heap allocations in the flight of level " << GetParam();
  ASSERT_NE(BulletContainer::Instance, nullptr);
  EXPECT_EQ(BulletContainer::Instance->totalGrown(), 0) << "a projectile pool had to grow";
}

INSTANTIATE_TEST_SUITE_P(Levels, HazardFlight, ::testing::Values(26, 28, 29));

}  // namespace
