// The pusher's gun in a gun level of the real game: the first weapon granted once, the weapon
// mounted at the pusher's hip, the volleys after the break, and the rules of the firing task.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/Physics.h"
#include "game/flow/BadLogic.h"
#include "game/flow/LevelData.h"
#include "game/pusher/PlayerSimulator.h"
#include "game/ragdoll/CollisionControl.h"
#include "game/ragdoll/PlayerMovement.h"
#include "game/weapons/BulletContainer.h"
#include "game/weapons/GunAmmo.h"
#include "game/weapons/GunConnectIK.h"
#include "game/weapons/GunControl.h"
#include "game/weapons/GunManager.h"

#include "VehicleSceneFixture.h"

using namespace engine;

namespace {
constexpr const char* kGunRide = "Maps/Level32";

class GunLevel : public VehicleSceneTest<> {
 protected:
  void SetUp() override {
    VehicleSceneTest<>::SetUp();
    GoToLevel(kGunRide);
    UntilReady();
    gm = pcm->gunManager.get();
    ASSERT_NE(gm, nullptr);
  }
  GunManager* gm = nullptr;
};
}  // namespace

TEST_F(GunLevel, TheFirstWeaponIsGrantedOnceAndHangsAtThePushersHip) {
  EXPECT_TRUE(gm->modeGun());
  ASSERT_NE(gm->gunControl, nullptr);
  EXPECT_TRUE(LevelData::bInitModeBreakCarGun());
  EXPECT_TRUE(LevelData::GetFlag(StoreKeys::Unlocked(gm->weaponsData[0].pathName)));
  EXPECT_EQ(LevelData::CurWeapon(), 0);
  ASSERT_NE(gm->gunConnectIK, nullptr);
  EXPECT_EQ(gm->gunControl->transform().parent(), gm->gunConnectIK->posGun.get());
  EXPECT_EQ(gm->gunControl->localCountShot, gm->gunControl->countShot);
  // A later visit keeps the stored choice.
  LevelData::SetCurWeapon(2);
  gm->SynData();
  EXPECT_EQ(LevelData::CurWeapon(), 2);
  gm->CreateWeapon();
  EXPECT_EQ(gm->gunControl->weaponName, gm->weaponsData[2].pathName);
}

// A full strike: the pusher turns its gun on the flying ragdoll and fires its volleys; each round
// is a "shot" by the pusher naming the weapon; rounds strike the ragdoll ("hit").
TEST_F(GunLevel, AFullStrikeFiresThePushersWeaponAtTheRagdoll) {
  Strike(1.0f);
  ASSERT_TRUE(Until("vehicle", "break"));
  ASSERT_TRUE(Until("shot", "", 60 * 10));
  EXPECT_TRUE(gm->aiming());
  EXPECT_TRUE(gm->gunConnectIK->bHold) << "the hands are on the grips";
  float nearest = 1e9f;
  while (!Seen("attempt_end") && Time::unscaledTime < 200) {
    Frames(1);
    Object::ForEachObject([&](GameObject* g) {
      if (auto* r = g->GetComponent<GunAmmo>()) {
        for (auto* p : pcm->playerMovement->collisionControls)
          nearest = std::min(nearest, (p->transform().position() - g->transform.position()).magnitude());
      }
      return true;
    }, false);
  }
  EXPECT_LT(nearest, 1.0f) << "some round comes within a body part's reach";
  ASSERT_TRUE(Until("attempt_end"));
  int shots = 0;
  for (auto& e : Of("shot"))
    if (e.by == "pusher") ++shots;
  EXPECT_EQ(shots, gm->gunControl->localCountShot * static_cast<int>(gm->gunControl->posStart.size()));
  EXPECT_FALSE(Of("hit").empty()) << "rounds strike the ragdoll";
}
