// The waiting ragdoll of a vehicle level, in the real game scene: once it lies on the ground the
// controller's waiting zone is switched on where it rests and holds it there (no drifting off to
// the right), and the vehicle's hit switches it off again.
#include "GameFixture.h"
#include "game/hazards/CarWinZone.h"

using namespace engine;

namespace {

class WaitingZone : public GameSceneTest<> {
 protected:
  void OnEvent(std::string_view, const EventField*, size_t) override {}
};

TEST_F(WaitingZone, HoldsTheRestingRagdollUntilTheVehicleHits) {
  GameObject* zone = pcm->windZoneCar.get();
  ASSERT_NE(zone, nullptr);
  ASSERT_NE(zone->GetComponent<CarWinZone>(), nullptr);
  EXPECT_FALSE(zone->activeSelf());
  pcm->PowerTest(0.6f);
  Frames(90);  // in the air
  pcm->playerMovement->CallCar();
  EXPECT_TRUE(pcm->playerMovement->bWaitCar);
  for (int i = 0; i < 600 && !zone->activeSelf(); ++i) Frames(1);
  ASSERT_TRUE(zone->activeSelf()) << "the zone never came on";
  EXPECT_TRUE(pcm->bIdleCar);
  Vec3 root = Body(1)->transform().position();
  EXPECT_NEAR(zone->transform.position().x, root.x, 3.f);
  EXPECT_NEAR(zone->transform.position().y, 0, 0.5f);  // on the ground below it
  // A shove to the right is braked away within a few steps.
  Body(1)->SetVelocity({12, 0, 0});
  Frames(10);
  EXPECT_LT(Body(1)->velocity().x, 3.01f);
  pcm->bCarHit = true;
  Frames(2);
  EXPECT_FALSE(zone->activeSelf());
  EXPECT_FALSE(pcm->playerMovement->bWaitCar);
}

}  // namespace
