// The coin wallet and a coin display counting to a new balance.
#include <string>

#include "GameFixture.h"
#include "engine/core/Object.h"
#include "engine/ui/Widgets.h"
#include "game/flow/LevelData.h"
#include "game/flow/TaskUtil.h"
#include "game/scoring/UpdateCoin.h"
#include "game/screens/GUIManager.h"

using namespace engine;

namespace {

// Puts a recorder in place of the shortfall dialog, so the tests can read what CheckCoin would
// show. They drive CoinManager and compare its balance with the stored one and with what listeners
// hear; Display adds a counting text on top.
class Wallet : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    GUIManager::NotEnoughCoinShow = [this](const std::string& cur, const std::string& need, int e) {
      shownCur = cur;
      shownNeed = need;
      shownE = e;
      ++shown;
    };
    gui = GameObject::Create("GUI")->AddComponent<GUIManager>();
  }
  // The hook is static and its lambda holds this fixture, so it must be gone before the fixture
  // is.
  void TearDown() override {
    GUIManager::NotEnoughCoinShow = nullptr;
    GameTest::TearDown();
  }
  GUIManager* gui = nullptr;
  std::string shownCur, shownNeed;
  int shownE = -1, shown = 0;
};

TEST_F(Wallet, CheckCoinOpensTheDialogWithTheShortfall) {
  TaskUtil::SetInt(StoreKeys::Coin, 100);
  auto* cm = CoinManager::Instance();
  ASSERT_NE(cm, nullptr);
  // A price equal to the balance is affordable. 150 against 100 is not, and the hook gets the
  // missing 50 both as text and as a number.
  EXPECT_TRUE(cm->CheckCoin(100));
  EXPECT_EQ(shown, 0);
  EXPECT_FALSE(cm->CheckCoin(150));
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(shownCur, "100");
  EXPECT_EQ(shownNeed, "50");
  EXPECT_EQ(shownE, 50);
}

TEST_F(Wallet, PurchasesStoreAndANegativeSumTurnsPositive) {
  struct Case {
    int start, value, expected;
  };
  // The sum loses its sign: 10 - 30 = -20 is kept as 20, and 0 - 7 as 7.
  for (Case c : {Case{10, -30, 20}, Case{10, 25, 35}, Case{40, -40, 0}, Case{0, -7, 7}}) {
    // A new manager per case keeps the last balance out, and also the last listener, which refers
    // to a vector that died with its pass.
    CoinManager::ResetForTests();
    for (auto* old : Object::FindObjectsOfType<CoinManager>(true)) Object::DestroyImmediate(old->gameObject());
    CoinManager::applicationIsQuitting = false;
    TaskUtil::SetInt(StoreKeys::Coin, c.start);
    auto* cm = CoinManager::Instance();
    std::vector<int> heard;
    cm->RegisterUpdate(TypePurchase::Coin, [&heard](std::any v) { heard.push_back(std::any_cast<int>(v)); });
    // No display has read the balance yet: the purchase must start from the stored one.
    cm->PurchaseCoin(c.value);
    EXPECT_EQ(cm->coin(), c.expected) << c.start << " + " << c.value;
    // The default of -1 keeps a missing key from passing as the expected 0 of the 40 - 40 case.
    EXPECT_EQ(TaskUtil::GetInt(StoreKeys::Coin, -1), c.expected);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], c.expected);
  }
}

TEST_F(Wallet, RemovedListenersAreNotCalled) {
  auto* cm = CoinManager::Instance();
  int a = 0, b = 0;
  // Both listeners share one type, so only the returned id tells them apart.
  int ida = cm->RegisterUpdate(TypePurchase::Coin, [&a](std::any) { ++a; });
  cm->RegisterUpdate(TypePurchase::Coin, [&b](std::any) { ++b; });
  cm->RemoveUpdate(TypePurchase::Coin, ida);
  cm->PurchaseCoin(5);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
}

TEST(CoinStep, StepCoversTheDifferenceInAboutAQuarterSecond) {
  struct Case {
    // The step is the size of the difference over the frame count, cut to a whole number: 100 / 15
    // gives 6, 100 down to 40 gives 4, and 14 / 15 gives 0.
    int from, to;
    float frame;
    int step;
  };
  // 0.25 s at 60 frames per second is 15 frames.
  for (Case c : {Case{0, 150, 1.f / 60, 10}, Case{0, 100, 1.f / 60, 6}, Case{100, 40, 1.f / 60, 4},
                 Case{0, 14, 1.f / 60, 0}, Case{0, 100, 0.05f, 20}, Case{5, 5, 1.f / 60, 0}})
    EXPECT_EQ(UpdateCoin::StepOf(c.from, c.to, 0.25f, c.frame), c.step) << c.from << "->" << c.to;
}

class Display : public Wallet {
 protected:
  void SetUp() override {
    Wallet::SetUp();
    GameObject* go = GameObject::Create("Coins");
    GameObject* pulse = GameObject::Create("Pulse", &go->transform);
    text = pulse->AddComponent<Text>();
    display = go->AddComponent<UpdateCoin>();
    display->textCoin = text->ref<Text>();
    Frames(1);
  }
  Text* text = nullptr;
  UpdateCoin* display = nullptr;
};

TEST_F(Display, FirstChangeCountsUpFromZeroInRealTimeWhilePaused) {
  EXPECT_EQ(text->text, "0");
  BadLogic::PauseGame();
  CoinManager::Instance()->PurchaseCoin(150);
  EXPECT_EQ(display->coinLate, 0);
  EXPECT_EQ(display->coinCur, 150);
  Frames(1);
  int first = std::stoi(text->text);
  EXPECT_GT(first, 0);
  EXPECT_LT(first, 150);
  Frames(20);
  EXPECT_EQ(text->text, "150");
  EXPECT_TRUE(display->updateCoin);
}

TEST_F(Display, ASmallDifferenceJumpsWhenTheQuarterSecondIsOver) {
  CoinManager::Instance()->PurchaseCoin(7);
  // 7 spread over 15 frames truncates to a step of 0, so the text stands still until the time is
  // up.
  EXPECT_EQ(display->amout, 0);
  Frames(10);
  EXPECT_EQ(text->text, "0");
  Frames(10);
  EXPECT_EQ(text->text, "7");
}

TEST_F(Display, CountingUpToTheLargestBalanceNeverPassesIt) {
  // The last step lands on the balance instead of stepping past it (past the largest int).
  CoinManager::Instance()->PurchaseCoin(2147483647);
  EXPECT_EQ(display->coinCur, 2147483647);
  long long last = -1;
  for (int i = 0; i < 40; ++i) {
    Frames(1);
    // Read as long long so that a value past the int range fails the check below instead of
    // throwing. In whole numbers the step is 2147483647 / 15 = 143165576; fifteen steps leave 7,
    // and a full sixteenth would overflow.
    long long shown = std::stoll(text->text);
    EXPECT_GE(shown, last) << "frame " << i;
    EXPECT_LE(shown, 2147483647LL) << "frame " << i;
    last = shown;
  }
  EXPECT_EQ(text->text, "2147483647");
}

}  // namespace
