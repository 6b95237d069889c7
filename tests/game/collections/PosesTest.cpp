// The pose shop in the real game scene: a tapped pose plays on the pusher, leaving without a
// choice restores the earlier one, a bought or owned pose stays; level locks; what counts as owned.
#include <string>

#include "GameFixture.h"
#include "engine/core/Object.h"
#include "game/collections/ButtonWeapon.h"
#include "game/collections/PoseSimManager.h"
#include "game/collections/SkinContainer.h"
#include "game/flow/TaskUtil.h"
#include "game/pusher/PlayerSimulator.h"
#include "game/scoring/CoinManager.h"

using namespace engine;

namespace {
class Poses : public GameSceneTest<> {
 protected:
  void SetUp() override {
    GameSceneTest<>::SetUp();
    shop = Object::FindObjectOfType<PoseSimManager>(true);
    ASSERT_NE(shop, nullptr);
    ASSERT_EQ(shop->btns.size(), 5u);
  }
  PoseStart Pose() const { return pcm->playerSimulator->poseStart; }
  const PoseData& Row(int id) const { return pcm->skinContainer->poseDatas[static_cast<size_t>(id)]; }
  void SetCoins(int n) { CoinManager::Instance()->PurchaseCoin(n - CoinManager::Instance()->coin()); }
  void OnEvent(std::string_view type, const EventField* f, size_t n) override {
    if (type != "shop") return;
    for (size_t i = 0; i < n; ++i)
      if (f[i].key == "action") actions += std::string(f[i].s) + " ";
  }
  PoseSimManager* shop = nullptr;
  std::string actions;  // the shop events' actions, in order
};
}  // namespace

TEST_F(Poses, AnUnownedPoseShowsOnThePusherAndLeavingRestoresTheEarlierOne) {
  int id = 2;
  ASSERT_EQ(Row(id).typeUnlock, TypeUnlock::Coin);
  LevelData::SetMaxLevelUnlocked(Row(id).levelNeedUnlock);
  SetCoins(0);
  PoseStart before = Pose();
  shop->LoadPose();
  shop->Click(id, id);  // too few coins: shown, not bought
  EXPECT_EQ(Pose(), Row(id).poseStart);
  EXPECT_EQ(TaskUtil::GetInt(StoreKeys::PoseUnlocked(PoseStartName(Row(id).poseStart), id), 0), 0);
  shop->Exit();
  EXPECT_EQ(Pose(), before);
  EXPECT_FALSE(pcm->playerSimulator->bPreview);
}

TEST_F(Poses, ExactCoinsBuyThePoseWhichStaysAfterLeaving) {
  int id = 1;
  LevelData::SetMaxLevelUnlocked(Row(id).levelNeedUnlock);
  SetCoins(Row(id).valueToUnlock);
  shop->LoadPose();
  Vec3 ragdoll = pcm->playerMovement->transform().position();
  EXPECT_GT(ragdoll.y, 1000.f) << "the ragdoll is out of sight while the poses show";
  shop->Click(id, id);
  EXPECT_EQ(CoinManager::Instance()->coin(), 0);
  EXPECT_TRUE(shop->bUnLockeds[static_cast<size_t>(id)]);
  shop->Exit();
  EXPECT_EQ(Pose(), Row(id).poseStart);
  EXPECT_EQ(actions, "preview buy select close ") << "bought and chosen, as the other shops tell it";
  EXPECT_LT(pcm->playerMovement->transform().position().y, 100.f) << "the ragdoll is back";
}

TEST_F(Poses, LockedPosesTakeNoTapAndTheWornPoseCountsAsOwned) {
  LevelData::SetMaxLevelUnlocked(0);
  shop->LoadPose();
  PoseStart before = Pose();
  for (int id = 1; id < 5; ++id) {
    EXPECT_TRUE(shop->btns[static_cast<size_t>(id)]->tLock->activeSelf()) << id;
    shop->Click(id, id);
    EXPECT_EQ(Pose(), before) << "a locked pose was shown: " << id;
  }
  // The pusher's own pose is current and owned though no key was ever written for it.
  int worn = static_cast<int>(before);
  TaskUtil::SetInt(StoreKeys::PoseUnlocked(PoseStartName(before), worn), 0);
  shop->SyncData();
  EXPECT_TRUE(shop->bUnLockeds[static_cast<size_t>(worn)]);
  EXPECT_TRUE(shop->btns[static_cast<size_t>(worn)]->tCurrent->activeSelf());
  shop->Exit();
}
