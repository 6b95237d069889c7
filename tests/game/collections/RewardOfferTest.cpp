// The free-skin offer made when the play screen shows: which level makes it, that each level
// makes at most one offer in its lifetime across both shops, and that a skin already owned
// uses the level's offer up without showing it.
#include <string>
#include <vector>

#include "GameFixture.h"
#include "engine/core/Object.h"
#include "engine/ui/Widgets.h"
#include "game/ads/AllInOne.h"
#include "game/collections/ButtonSkin.h"
#include "game/collections/SkinContainer.h"
#include "game/collections/SkinManager.h"
#include "game/collections/UINewSkin.h"
#include "game/flow/LevelData.h"
#include "game/flow/TaskUtil.h"
#include "game/screens/GUIManager.h"

using namespace engine;

namespace {
class RewardOffers : public GameSceneTest<> {
 protected:
  void SetUp() override {
    GameSceneTest<>::SetUp();
    if (HasFatalFailure()) return;
    // A rewarded video is ready: the offer is only made then.
    StartServices();
    Write("ads.json", R"({"loadSeconds": 0.2, "adSeconds": 1, "autoClose": true})");
    Write("analytics.json", R"({"checkSeconds": 0.2})");
    Spawn("Managers/Ads");
    Seconds(1.5);
    ASSERT_NE(AllInOne::Instance, nullptr);
    ASSERT_TRUE(AllInOne::Instance->CheckVideoAds());
    offer = Object::FindObjectOfType<UINewSkin>(true);
    ASSERT_NE(offer, nullptr);
  }
  // What the play screen's showing does for the offer: every shop's new-level step, in the order
  // they registered.
  void ShowPlayAt(int level) {
    LevelData::SetMaxLevelUnlocked(level);
    LevelData::SetCurLevel(level);
    GUIManager::Instance->ShowPlay(true);
  }
  void CloseOffer() {
    if (offer->open()) offer->ClickExit();
  }
  static int IndexOf(SkinManager* m, int id) {
    for (size_t i = 0; i < m->btns.size(); ++i)
      if (m->btns[i]->id == id) return static_cast<int>(i);
    return -1;
  }
  UINewSkin* offer = nullptr;
};
}  // namespace

TEST_F(RewardOffers, TheOfferComesAtItsLevelOnceAndAnOwnedSkinUsesItUp) {
  struct Case {
    const char* what;
    RewardSkin reward;
    bool owned;
    int level;
    bool offered;
    const char* title;
  } cases[] = {
      {"three levels early", {5, true, 2}, false, 5, false, ""},
      {"one level early", {5, true, 2}, false, 7, false, ""},
      {"at levelReward + 3", {5, true, 2}, false, 8, true, "New Pusher"},
      {"one level late", {5, true, 2}, false, 9, false, ""},
      {"an outfit", {5, false, 4}, false, 8, true, "New Oufits"},
      {"the skin is owned already", {5, true, 2}, true, 8, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pcm->skinContainer->rewardSkins = {c.reward};
    const char* cls = c.reward.bPusher ? "Sim" : "Player";
    TaskUtil::SetInt(StoreKeys::LevelNewSkinShowed(c.level), 0);
    TaskUtil::SetInt(StoreKeys::SkinUnlock(cls, c.reward.curIDReal), c.owned ? 1 : 0);
    ShowPlayAt(c.level);
    EXPECT_EQ(offer->open(), c.offered);
    if (c.offered) {
      EXPECT_EQ(offer->title->text, c.title);
    }
    // Offered or owned, the level's offer is used up; another level's is not touched.
    bool usedUp = c.level == c.reward.levelReward + 3;
    EXPECT_EQ(TaskUtil::GetInt(StoreKeys::LevelNewSkinShowed(c.level), 0) != 0, usedUp);
    CloseOffer();
    // The next showing of the same level (the next attempt there) offers nothing, even when the
    // skin is no longer owned.
    TaskUtil::SetInt(StoreKeys::SkinUnlock(cls, c.reward.curIDReal), 0);
    ShowPlayAt(c.level);
    EXPECT_EQ(offer->open(), c.offered && !usedUp) << "second showing";
    CloseOffer();
  }
}

TEST_F(RewardOffers, WhenBothShopsRewardTheSameLevelOnlyTheFirstToRunOffers) {
  for (SkinManager* m : Object::FindObjectsOfType<SkinManager>(true)) ASSERT_NE(IndexOf(m, 2), -1);
  pcm->skinContainer->rewardSkins = {{5, false, 2}, {5, true, 2}};
  ShowPlayAt(8);
  ASSERT_TRUE(offer->open());
  bool pusherOffered = offer->title->text == "New Pusher";
  CloseOffer();
  // With the rows swapped the same shop offers: the order in which the shops run decides.
  TaskUtil::SetInt(StoreKeys::LevelNewSkinShowed(8), 0);
  pcm->skinContainer->rewardSkins = {{5, true, 2}, {5, false, 2}};
  ShowPlayAt(8);
  ASSERT_TRUE(offer->open());
  EXPECT_EQ(offer->title->text == "New Pusher", pusherOffered);
  // Taking it wears that shop's skin; the other class keeps its own.
  int wornOther = pusherOffered ? LevelData::CurSkin() : LevelData::CurSkinSim();
  ASSERT_NE(wornOther, 2);
  offer->ClickUnlick();
  Seconds(2);
  EXPECT_FALSE(offer->open());
  EXPECT_EQ(pusherOffered ? LevelData::CurSkinSim() : LevelData::CurSkin(), 2);
  EXPECT_EQ(pusherOffered ? LevelData::CurSkin() : LevelData::CurSkinSim(), wornOther);
  // The other shop's reward for that level never comes.
  ShowPlayAt(8);
  EXPECT_FALSE(offer->open());
}
