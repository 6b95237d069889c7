// The home screen's vehicle shop and turn controls in the real game: the shop control only in
// vehicle levels and the turn control only in the others, the turn control turning the ragdoll
// round and back, and the playing screen's home control giving a flight up for the home screen.
#include <gtest/gtest.h>

#include <cmath>

#include "../vehicles/VehicleSceneFixture.h"
#include "engine/core/Object.h"
#include "engine/ui/Widgets.h"
#include "game/flow/BadLogic.h"
#include "game/ragdoll/PlayerMovement.h"

using namespace engine;

namespace {
struct LevelCase {
  int level;
  bool vehicleLevel;
};
class HomeControls : public VehicleSceneTest<testing::TestWithParam<LevelCase>> {
 protected:
  void SetUp() override {
    startLevel = GetParam().level;
    VehicleSceneTest<testing::TestWithParam<LevelCase>>::SetUp();
    if (GetParam().vehicleLevel) UntilReady();
    Frames(2);
  }
  // Shown or not: the object under its (always active) top-level object.
  static GameObject* At(std::string_view path) {
    size_t slash = path.find('/');
    GameObject* top = Object::Find(path.substr(0, slash));
    Transform* t = top ? top->transform.Find(path.substr(slash + 1)) : nullptr;
    EXPECT_NE(t, nullptr) << path;
    return t ? t->gameObject() : nullptr;
  }
  static bool Shown(const char* path) {
    GameObject* g = At(path);
    return g && g->activeInHierarchy();
  }
  static void Tap(const char* path) {
    GameObject* g = At(path);
    ASSERT_TRUE(g && g->activeInHierarchy()) << path;
    g->GetComponent<Button>()->Click();
  }
  float RagdollTurn() const { return pcm->playerMovement->transform().rotation().eulerAngles().y; }
};
}  // namespace

TEST_P(HomeControls, TheVehicleShopInVehicleLevelsTheTurnControlInTheOthers) {
  bool vehicleLevel = GetParam().vehicleLevel;
  EXPECT_EQ(Shown("Shops/Canvas/HomeRow/btnVehicle"), vehicleLevel);
  EXPECT_EQ(Shown("Shops/Canvas/HomeRow/btnFlip"), !vehicleLevel);
  if (vehicleLevel) return;
  float before = RagdollTurn();
  Tap("Shops/Canvas/HomeRow/btnFlip");
  EXPECT_NEAR(std::fabs(std::remainder(RagdollTurn() - before, 360.f)), 180, 0.5f) << "turned round";
  Tap("Shops/Canvas/HomeRow/btnFlip");
  EXPECT_NEAR(std::remainder(RagdollTurn() - before, 360.f), 0, 0.5f) << "and back";
}

TEST_P(HomeControls, TheHomeControlGivesAFlightUpForTheHomeScreen) {
  EXPECT_FALSE(Shown("GUI/Canvas/Playing/btnHome"));
  Strike(1.0f);
  Frames(60);
  ASSERT_TRUE(BadLogic::playing);
  ASSERT_FALSE(Shown("Screens/Canvas/Home"));
  Tap("GUI/Canvas/Playing/btnHome");
  Frames(2);
  EXPECT_TRUE(Shown("Screens/Canvas/Home"));
  EXPECT_FALSE(Shown("GUI/Canvas/Playing"));
  EXPECT_FALSE(Shown("GUI/Canvas/Playing/btnHome"));
  EXPECT_FALSE(BadLogic::playing);
  EXPECT_EQ(Shown("Shops/Canvas/HomeRow/btnVehicle"), GetParam().vehicleLevel);
}

INSTANTIATE_TEST_SUITE_P(Levels, HomeControls,
                         testing::Values(LevelCase{0, false}, LevelCase{30, true}, LevelCase{32, true}));
