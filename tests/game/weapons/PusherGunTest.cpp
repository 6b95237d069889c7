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
constexpr int kGunRide = 35;

class GunLevel : public VehicleSceneTest<> {
 protected:
  void SetUp() override {
    startLevel = kGunRide;
    VehicleSceneTest<>::SetUp();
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
      if (g->GetComponent<GunAmmo>()) {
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

// A template with countShot 0 fires 10 volleys per attack, but only after a reset has refilled
// the count: fired straight after mounting it fires none and calls back on its second frame.
TEST_F(GunLevel, ATemplateWithNoShotCountFiresTenVolleysOnlyAfterAReset) {
  EXPECT_EQ(GunControl::VolleysOf(0), 10);
  EXPECT_EQ(GunControl::VolleysOf(6), 6);
  GunControl* g = gm->gunControl;
  g->countShot = 0;  // as such a template arrives
  g->localCountShot = GunControl::VolleysOf(0);
  g->timerShot = 0.05f;
  int called = 0, frames = 0;
  g->StartTask(g->IeShot([&] { ++called; }));
  while (!called && frames < 10) {
    Frames(1);
    ++frames;
  }
  EXPECT_EQ(called, 1);
  EXPECT_EQ(frames, 1) << "the callback comes on the task's second frame";
  EXPECT_FALSE(Seen("shot"));
  g->ResetGun();
  EXPECT_EQ(g->countShot, 10);
  called = 0;
  g->StartTask(g->IeShot([&] { ++called; }));
  for (int i = 0; i < 120 && !called; ++i) Frames(1);
  EXPECT_EQ(called, 1);
  EXPECT_EQ(static_cast<int>(Of("shot").size()), 10 * static_cast<int>(g->posStart.size()));
}

// Two barrels: the second round of a volley leaves delayAmmo (0.05) game seconds after the first,
// along the same aim.
TEST_F(GunLevel, TwoBarrelsFireOneVolleyAlongOneAimAFractionApart) {
  LevelData::SetCurWeapon(1);
  gm->CreateWeapon();
  GunControl* g = gm->gunControl;
  ASSERT_EQ(g->posStart.size(), 2u) << g->weaponName;
  EXPECT_FLOAT_EQ(g->delayAmmo, 0.05f);
  g->countShot = 1;
  g->timerShot = 0;
  std::vector<Vec3> velocities;
  int seen = 0;
  g->StartTask(g->IeShot([] {}));
  for (int i = 0; i < 30 && seen < 2; ++i) {
    Frames(1);
    if (static_cast<int>(Of("shot").size()) > seen) {
      seen = static_cast<int>(Of("shot").size());
      Object::ForEachObject([&](GameObject* o) {
        if (auto* r = o->GetComponent<GunAmmo>(); r && o->activeSelf() && velocities.size() < static_cast<size_t>(seen))
          if (auto* b = r->rg2d.get()) velocities.push_back(b->velocity());
        return true;
      }, false);
    }
  }
  auto shots = Of("shot");
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[0].weapon, "Shotgun");
  EXPECT_NEAR(shots[1].gameT - shots[0].gameT, 0.05, 1.0 / 60 + 1e-6);
  ASSERT_EQ(velocities.size(), 2u);
  Vec3 a = velocities[0].normalized(), b = velocities[1].normalized();
  EXPECT_NEAR(a.x * b.x + a.y * b.y, 1.0f, 1e-4f) << "both along the volley's aim";
}
