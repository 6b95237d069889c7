// The weapon shop in the real game scene: buying selects and leaves the screen open, tapping an
// owned weapon selects it and closes the screen, the same weapon twice in a row does nothing, and
// the selected weapon shows its price while its key is 0.
#include "GameFixture.h"
#include "engine/core/Object.h"
#include "game/collections/ButtonWeapon.h"
#include "game/collections/UIWeaponManager.h"
#include "game/flow/TaskUtil.h"
#include "game/scoring/CoinManager.h"
#include "game/screens/GUIManager.h"
#include "game/weapons/GunManager.h"

using namespace engine;

namespace {
class Weapons : public GameSceneTest<> {
 protected:
  void SetUp() override {
    GameSceneTest<>::SetUp();
    shop = Object::FindObjectOfType<UIWeaponManager>(true);
    ASSERT_NE(shop, nullptr);
    ASSERT_GE(shop->btns.size(), 2u);
    table = &pcm->gunManager->weaponsData;
  }
  void SetCoins(int n) { CoinManager::Instance()->PurchaseCoin(n - CoinManager::Instance()->coin()); }
  bool Open() const { return GUIManager::Instance->uiWeapon->activeSelf(); }
  UIWeaponManager* shop = nullptr;
  const std::vector<WeaponData>* table = nullptr;
};
}  // namespace

TEST_F(Weapons, BuyingSelectsAndStaysOpenTappingAnOwnedOneSelectsAndCloses) {
  int id = 1;
  const WeaponData& w = (*table)[static_cast<size_t>(id)];
  ASSERT_EQ(w.typeUnlock, TypeUnlock::Coin);
  LevelData::SetMaxLevelUnlocked(w.levelToUnlock);
  LevelData::SetFlag(StoreKeys::Unlocked((*table)[0].pathName), true);
  SetCoins(w.valueToUnlock);
  GUIManager::Instance->ShowWeapon(true);
  shop->SyncData();
  shop->Click(id, id);
  EXPECT_EQ(CoinManager::Instance()->coin(), 0);
  EXPECT_EQ(LevelData::CurWeapon(), id);
  EXPECT_TRUE(LevelData::GetFlag(StoreKeys::Unlocked(w.pathName)));
  EXPECT_TRUE(Open()) << "buying leaves the screen open";
  EXPECT_TRUE(shop->btns[static_cast<size_t>(id)]->tCurrent->activeSelf());
  shop->Click(0, 0);
  EXPECT_EQ(LevelData::CurWeapon(), 0);
  EXPECT_FALSE(Open()) << "choosing an owned weapon closes the screen";
  // The same weapon again right after: nothing happens.
  GUIManager::Instance->ShowWeapon(true);
  shop->Click(0, 0);
  EXPECT_TRUE(Open());
}

TEST_F(Weapons, TheSelectedWeaponShowsItsPriceWhileItsKeyIsZeroAndLockedOnesTakeNoTap) {
  LevelData::SetCurWeapon(1);
  LevelData::SetMaxLevelUnlocked((*table)[1].levelToUnlock);
  TaskUtil::SetInt(StoreKeys::Unlocked((*table)[1].pathName), 0);
  shop->SyncData();
  EXPECT_FALSE(shop->_bUnLockeds[1]);
  EXPECT_TRUE(shop->btns[1]->tCanUnlock->activeSelf());
  EXPECT_FALSE(shop->btns[1]->tCurrent->activeSelf());
  LevelData::SetMaxLevelUnlocked(0);
  shop->SyncData();
  SetCoins(100000);
  shop->Click(1, 1);
  EXPECT_EQ(CoinManager::Instance()->coin(), 100000) << "a locked weapon was sold";
  EXPECT_TRUE(shop->btns[1]->tLock->activeSelf());
}
