// The vehicle shop over a vehicle level of the real game: what each button shows (locked, buyable,
// owned, in use; the vehicle in use counts as owned with no key), buying for exactly the coins
// held, a purchase that cannot be paid, a second tap on the same vehicle doing nothing, and the
// chosen vehicle taking the level's place when the shop closes through its own controls.
#include <gtest/gtest.h>

#include <string>

#include "../vehicles/VehicleSceneFixture.h"
#include "engine/core/Object.h"
#include "engine/ui/Widgets.h"
#include "game/collections/ButtonWeapon.h"
#include "game/collections/UIVehicleManager.h"
#include "game/flow/BadLogic.h"
#include "game/flow/TaskUtil.h"
#include "game/scoring/CoinManager.h"
#include "game/screens/UINotEnoughCoin.h"

using namespace engine;

namespace {
constexpr int kCartLevel = 30;  // its own vehicle is the cart (index 0)

template <class Base = testing::Test>
class VehicleShopBase : public VehicleSceneTest<Base> {
 protected:
  using VehicleSceneTest<Base>::pcm;
  void SetUp() override {
    this->startLevel = kCartLevel;
    VehicleSceneTest<Base>::SetUp();
    this->UntilReady();
    shop = Object::FindObjectOfType<UIVehicleManager>(true);
    ASSERT_NE(shop, nullptr);
    ASSERT_EQ(shop->btns.size(), 3u);
    vm = pcm->vehicleManager.get();
    table = &vm->vehiclesData;
    ASSERT_EQ((*table)[1].typeUnlock, TypeUnlock::Coin);
    ASSERT_EQ((*table)[2].typeUnlock, TypeUnlock::Video);
  }
  static void Tap(const char* path) {
    GameObject* g = Object::Find(path);
    ASSERT_NE(g, nullptr) << path;
    ASSERT_TRUE(g->activeInHierarchy()) << path;
    g->GetComponent<Button>()->Click();
  }
  void Open() { Tap("Shops/Canvas/HomeRow/btnVehicle"); }
  void Close() { Tap("Shops/Canvas/Vehicle/Panel/btnClose"); }
  bool ShopShown() const { return GUIManager::Instance->uiVehicle->activeSelf(); }
  static void SetCoins(int n) { CoinManager::Instance()->PurchaseCoin(n - CoinManager::Instance()->coin()); }
  static int Coins() { return CoinManager::Instance()->coin(); }
  // One letter per button: L locked, B buyable, O owned to choose, C in use ('?' when not exactly
  // one of its looks shows).
  std::string Looks() const {
    std::string out;
    for (ButtonWeapon* b : shop->btns) {
      int shown =
          b->tLock->activeSelf() + b->tCanUnlock->activeSelf() + b->tChoose->activeSelf() + b->tCurrent->activeSelf();
      char c = shown != 1                    ? '?'
               : b->tLock->activeSelf()      ? 'L'
               : b->tCanUnlock->activeSelf() ? 'B'
               : b->tChoose->activeSelf()    ? 'O'
                                             : 'C';
      out += c;
    }
    return out;
  }
  std::string Shop() const {
    std::string out;
    for (auto& e : this->events)
      if (e.type == "shop" && e.name == "vehicle") out += e.action + ":" + std::to_string(e.item) + " ";
    return out;
  }
  std::string PreviewName() const { return vm->_vehiclePreview ? vm->_vehiclePreview->gameObject()->name : ""; }
  UIVehicleManager* shop = nullptr;
  VehicleManager* vm = nullptr;
  const std::vector<WeaponData>* table = nullptr;
};

struct LooksCase {
  int maxLevel;
  bool carOwned;  // the Car's owned key
  int inUse;      // -1: the shop opened over the level (its vehicle in use); else stored and synced
  const char* looks;
};
class VehicleShopLooks : public VehicleShopBase<testing::TestWithParam<LooksCase>> {};
class VehicleShop : public VehicleShopBase<> {};
}  // namespace

TEST_P(VehicleShopLooks, LockedUntilTheLevelBuyableOwnedAndTheOneInUseCountsAsOwned) {
  const LooksCase& k = GetParam();
  LevelData::SetMaxLevelUnlocked(k.maxLevel);
  LevelData::SetFlag(StoreKeys::Unlocked("Car"), k.carOwned);
  LevelData::SetCurVehicle(1);
  if (k.inUse < 0) {
    Open();
    EXPECT_EQ(LevelData::CurVehicle(), 0) << "opening makes the level's vehicle the one in use";
  } else {
    LevelData::SetCurVehicle(k.inUse);
    shop->SyncData();
  }
  EXPECT_EQ(Looks(), k.looks);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, VehicleShopLooks,
    testing::Values(LooksCase{30, false, -1, "CLL"}, LooksCase{31, false, -1, "CLL"},  // Car's level is 32
                    LooksCase{32, false, -1, "CBL"}, LooksCase{36, true, -1, "COB"},
                    LooksCase{36, false, 1, "OCB"},    // in use with its key never written; the free kart owned
                    LooksCase{32, false, 2, "OBL"}));  // a stored choice still locked by level stays locked

TEST_F(VehicleShop, ExactCoinsBuyAndChooseTheCarWhichReplacesTheLevelsVehicleOnClose) {
  LevelData::SetMaxLevelUnlocked(32);
  SetCoins((*table)[1].valueToUnlock);
  Open();
  ASSERT_TRUE(ShopShown());
  EXPECT_TRUE(BadLogic::bShowVehicle);
  EXPECT_EQ(PreviewName(), "CartP") << "the level's own vehicle first";
  shop->btns[1]->Click();
  EXPECT_EQ(Coins(), 0);
  EXPECT_TRUE(LevelData::GetFlag(StoreKeys::Unlocked("Car")));
  EXPECT_EQ(LevelData::CurVehicle(), 1);
  EXPECT_EQ(PreviewName(), "CarP");
  EXPECT_EQ(Looks(), "OCL");
  EXPECT_EQ(Shop(), "preview:1 buy:1 select:1 ");
  EXPECT_TRUE(ShopShown()) << "buying leaves the shop open";
  Close();
  EXPECT_FALSE(ShopShown());
  EXPECT_FALSE(BadLogic::bShowVehicle);
  EXPECT_EQ(PreviewName(), "");
  UntilReady();
  ASSERT_NE(Car(), nullptr);
  EXPECT_EQ(Car()->idVehicle, 2) << "the car now stands in the level";
  EXPECT_EQ(pcm->playerMovement->transform().parent(), &Car()->transform());
  EXPECT_EQ(Shop(), "preview:1 buy:1 select:1 close:1 ");
}

// Too few coins: nothing bought, the not-enough-coins dialog, the same vehicle tapped again right
// after does nothing (even with the coins now there), and closing brings the level's vehicle back.
TEST_F(VehicleShop, ANotPaidCarIsNotBoughtASecondTapDoesNothingAndTheLevelKeepsItsVehicle) {
  LevelData::SetMaxLevelUnlocked(36);
  int price = (*table)[1].valueToUnlock;
  SetCoins(price - 1);
  CarControl* car = Car();
  Ref<CarControl> same = car->ref<CarControl>();
  Open();
  shop->btns[1]->Click();
  EXPECT_EQ(Coins(), price - 1);
  EXPECT_FALSE(LevelData::GetFlag(StoreKeys::Unlocked("Car")));
  EXPECT_EQ(LevelData::CurVehicle(), 0);
  auto* dialog = Object::FindObjectOfType<UINotEnoughCoin>(true);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->ui->activeSelf()) << "the not-enough-coins dialog";
  dialog->ui->SetActive(false);
  SetCoins(price);
  shop->btns[1]->Click();
  EXPECT_EQ(Coins(), price) << "a second tap on the same vehicle bought it";
  // The video vehicle without a finished video, then tapped again: one preview only.
  shop->btns[2]->Click();
  shop->btns[2]->Click();
  EXPECT_FALSE(LevelData::GetFlag(StoreKeys::Unlocked("Truck")));
  EXPECT_EQ(Shop(), "preview:1 preview:2 ");
  EXPECT_EQ(PreviewName(), "TruckP");
  EXPECT_FALSE(vm->bUlockNewVehicle);
  Close();
  ASSERT_EQ(same.get(), car) << "the level's vehicle is kept";
  EXPECT_EQ(Car(), car);
  EXPECT_TRUE(car->gameObject()->activeSelf());
  EXPECT_EQ(pcm->playerMovement->transform().parent(), &car->transform());
}

TEST_F(VehicleShop, ALockedVehicleTakesNoTap) {
  LevelData::SetMaxLevelUnlocked(kCartLevel);
  SetCoins(100000);
  Open();
  shop->btns[1]->Click();
  shop->btns[2]->Click();
  EXPECT_EQ(Coins(), 100000);
  EXPECT_EQ(PreviewName(), "CartP");
  EXPECT_EQ(Shop(), "locked:1 locked:2 ");
  EXPECT_FALSE(vm->bUlockNewVehicle);
}
