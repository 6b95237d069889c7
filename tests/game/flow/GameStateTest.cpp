/*
 * Checks the saved state that the game reads through LevelData and TaskUtil, and a few stateless
 * helpers beside it. Tests on the GameState fixture write through one layer and read through
 * another, an accessor against the raw store, so a wrong key or type shows up. Restart then
 * reopens the stores, and what was written has to come back. The plain TESTs open no save: they
 * compare composed keys with literal text, replay a random seed to predict draws, and exercise the
 * global pause switch.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/store/Store.h"
#include "game/flow/BadLogic.h"
#include "game/flow/CacheScene.h"
#include "game/flow/ExtensionUtil.h"
#include "game/flow/LevelData.h"
#include "game/flow/TaskUtil.h"

#include "GameFixture.h"

namespace fs = std::filesystem;
using engine::Store;

namespace {

// A fresh install: both stores opened in a new temporary save directory.
class GameState : public GameTest {};

}  // namespace

// Nothing is stored yet, so every value here is a default. Some come from the accessor itself,
// such as 6 for CurSkinSim; others are the fallback the caller passes as the second argument, or
// zero or empty text when it passes none.
TEST_F(GameState, FreshInstallReadsDefaults) {
  EXPECT_EQ(LevelData::CurLevel(), 0);
  EXPECT_EQ(LevelData::MaxLevelUnlocked(), 0);
  for (int level = 0; level < 5; ++level) EXPECT_EQ(LevelData::GetLevelStar(level), 0);
  EXPECT_EQ(TaskUtil::GetInt(StoreKeys::Coin), 0);
  EXPECT_FALSE(LevelData::MuteSound());
  EXPECT_FALSE(LevelData::MuteMusic());
  EXPECT_EQ(LevelData::CurSkinSim(), 6);
  EXPECT_EQ(LevelData::CurSkin(), 0);
  EXPECT_EQ(TaskUtil::GetInt(StoreKeys::CountVideoNotEnoughCoin, StoreKeys::kCountVideoNotEnoughCoinDefault), 3);
  EXPECT_EQ(TaskUtil::GetInt("ItemBlackHole", StoreKeys::kItemCountDefault), 1);
  EXPECT_EQ(TaskUtil::GetString("never"), "");
  EXPECT_EQ(TaskUtil::GetFloat("never"), 0.0f);
  // Has to stay last: it covers the reads above, and a getter that saved its default would leave
  // an entry in the dump.
  EXPECT_TRUE(Store::Main().Dump().empty()) << "reading must not write";
}

// The keys are spelled out as literals rather than taken from StoreKeys, so renaming a key fails
// here instead of silently losing the values in existing saves.
TEST_F(GameState, AccessorsUseTheirKeys) {
  struct Case {
    const char* key;
    std::function<void()> set;  // writes 4 (or true) through the accessor
    std::function<int()> get;
  };
  const std::vector<Case> cases = {
      {"CurrentLevel", [] { LevelData::SetCurLevel(4); }, [] { return LevelData::CurLevel(); }},
      {"CurrentMaxLevelUnlock", [] { LevelData::SetMaxLevelUnlocked(4); }, [] { return LevelData::MaxLevelUnlocked(); }},
      {"CurrentStar_3", [] { LevelData::SetLevelStar(3, 4); }, [] { return LevelData::GetLevelStar(3); }},
      {"GetCountLevel_12", [] { LevelData::SetCountLevel(12, 4); }, [] { return LevelData::GetCountLevel(12); }},
      {"CurSkin", [] { LevelData::SetCurSkin(4); }, [] { return LevelData::CurSkin(); }},
      {"CurSkinSim", [] { LevelData::SetCurSkinSim(4); }, [] { return LevelData::CurSkinSim(); }},
      {"CurrentWeapon", [] { LevelData::SetCurWeapon(4); }, [] { return LevelData::CurWeapon(); }},
      {"CurVehicle", [] { LevelData::SetCurVehicle(4); }, [] { return LevelData::CurVehicle(); }},
      {"MUSIC", [] { LevelData::SetMuteMusic(true); }, [] { return int(LevelData::MuteMusic()); }},
      {"SOUND", [] { LevelData::SetMuteSound(true); }, [] { return int(LevelData::MuteSound()); }},
      {"RateUSNow", [] { LevelData::SetRateUSNow(true); }, [] { return int(LevelData::RateUSNow()); }},
      {"bInitModeBreakCarGun", [] { LevelData::SetbInitModeBreakCarGun(true); },
       [] { return int(LevelData::bInitModeBreakCarGun()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    c.set();
    // The fallback of -1 is a value no case writes, so a setter that used another key gives -1 and
    // fails the next check.
    const int stored = Store::Main().GetInt(c.key, -1);
    EXPECT_TRUE(stored == 4 || stored == 1) << stored;  // flags are written as 1
    // Number cases expect 4 and flag cases expect 1, because a bool getter cast to int can only
    // give 0 or 1.
    EXPECT_EQ(c.get(), stored == 1 ? 1 : 4);
  }
  // The store is not cleared between cases, so twelve cases must leave exactly twelve entries.
  // Fewer means two accessors share a key; more means a setter wrote something extra.
  EXPECT_EQ(Store::Main().Dump().size(), cases.size()) << Store::Main().Dump().dump();
  Restart();
  EXPECT_EQ(LevelData::GetLevelStar(3), 4);
  EXPECT_TRUE(LevelData::MuteSound());
}

TEST_F(GameState, AnyNonZeroFlagReadsTrue) {
  for (int stored : {1, 7, -1}) {
    // Written as a raw integer because SetMuteSound can only produce 0 or 1, never the 7 or -1
    // tested here.
    TaskUtil::SetInt(StoreKeys::Sound, stored);
    EXPECT_TRUE(LevelData::MuteSound()) << stored;
  }
  TaskUtil::SetInt(StoreKeys::Sound, 0);
  EXPECT_FALSE(LevelData::MuteSound());
  LevelData::SetMuteSound(true);
  EXPECT_EQ(TaskUtil::GetInt(StoreKeys::Sound), 1);
  LevelData::SetMuteSound(false);
  EXPECT_EQ(TaskUtil::GetInt(StoreKeys::Sound), 0);
  EXPECT_TRUE(Store::Main().HasKey(StoreKeys::Sound)) << "false is stored as 0, not removed";
}

// These strings are the save format. The patterns are not uniform: BestScore puts the number
// first, some keys have an underscore before it, and PoseUnlocked and CountSmart have none. Making
// them consistent would orphan values already stored.
TEST(StoreKeysTest, ComposedKeys) {
  EXPECT_EQ(StoreKeys::BestScore(3), "3BESTSCORE");
  EXPECT_EQ(StoreKeys::BestScore(0), "0BESTSCORE");
  EXPECT_EQ(StoreKeys::BestScore(12), "12BESTSCORE");
  EXPECT_EQ(StoreKeys::LevelStar(3), "CurrentStar_3");
  EXPECT_EQ(StoreKeys::CountLevel(40), "GetCountLevel_40");
  EXPECT_EQ(StoreKeys::SkinUnlock("Player", 4), "SkinbUnlocks_Player4");
  EXPECT_EQ(StoreKeys::SkinUnlock("Sim", 10), "SkinbUnlocks_Sim10");
  EXPECT_EQ(StoreKeys::LevelNewSkinShowed(7), "bLevelNewSkinShowed_7");
  EXPECT_EQ(StoreKeys::PoseUnlocked("KickA", 0), "KickAUnlocked0");
  EXPECT_EQ(StoreKeys::Unlocked("Weapons/Pistol"), "Weapons/PistolUnlocked");
  EXPECT_EQ(StoreKeys::VehicleCurrentPos(2), "VehicleCurrentPos_2");
  EXPECT_EQ(StoreKeys::CountSmart(1), "CountSmart1");
  EXPECT_EQ(TaskUtil::Convert(12), "12");
  EXPECT_EQ(TaskUtil::Convert(0), "0");
  EXPECT_EQ(TaskUtil::Convert(-5), "-5");
}

TEST_F(GameState, TypedAccessRoundTrips) {
  TaskUtil::SetInt("COIN", 250);
  TaskUtil::SetFloat("Ratio", 0.75f);
  TaskUtil::SetString("Name", "flingbody");
  Restart();
  EXPECT_EQ(TaskUtil::GetInt("COIN"), 250);
  EXPECT_EQ(TaskUtil::GetFloat("Ratio"), 0.75f);
  EXPECT_EQ(TaskUtil::GetString("Name"), "flingbody");
  // COIN holds the integer 250, yet the float read returns the caller's 9.0 and does not convert.
  EXPECT_EQ(TaskUtil::GetFloat("COIN", 9.0f), 9.0f) << "an int does not read as a float";
}

// CheckKeyOne answers true on the first call for a key and marks it with 1 in the plain store, so
// later calls answer false, even after a restart. Each key has its own mark.
TEST_F(GameState, CheckKeyOneIsOnceOnlyOnThePlainStore) {
  EXPECT_TRUE(TaskUtil::CheckKeyOne("FirstOpen"));
  EXPECT_FALSE(TaskUtil::CheckKeyOne("FirstOpen"));
  EXPECT_TRUE(TaskUtil::CheckKeyOne("OtherCheck"));
  EXPECT_EQ(Store::Plain().GetInt("FirstOpen"), 1);
  EXPECT_FALSE(Store::Main().HasKey("FirstOpen"));
  Restart();
  EXPECT_FALSE(TaskUtil::CheckKeyOne("FirstOpen"));
  // A key already marked by any non-zero value counts as done.
  Store::Plain().SetInt("Marked", 5);
  EXPECT_FALSE(TaskUtil::CheckKeyOne("Marked"));
}

TEST(ExtensionUtilTest, EmptyCollectionsFailWithTheirMessage) {
  // Returns the exception's text, or "no error" when nothing was thrown, so a missing throw fails
  // the comparison. Vectors are reported as "list", while arrays and spans are reported as
  // "array".
  auto message = [](auto&& fn) {
    try {
      fn();
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  std::vector<int> list;
  const std::vector<int> constList;
  std::array<int, 0> array{};
  std::span<const float> span;
  EXPECT_EQ(message([&] { ExtensionUtil::PickARandom(list); }), "The list get random need count > 0");
  EXPECT_EQ(message([&] { ExtensionUtil::PickARandom(constList); }), "The list get random need count > 0");
  EXPECT_EQ(message([&] { ExtensionUtil::PickARandom(array); }), "The array get random need count > 0");
  EXPECT_EQ(message([&] { ExtensionUtil::PickARandom(span); }), "The array get random need count > 0");
  EXPECT_THROW(ExtensionUtil::PickARandom(list), PickRandomError);
}

TEST(ExtensionUtilTest, PicksFollowTheSeededStream) {
  std::vector<int> list = {10, 20, 30, 40, 50};
  int carray[3] = {1, 2, 3};
  std::array<char, 4> array = {'a', 'b', 'c', 'd'};

  engine::Random::InitState(1234);
  std::vector<int> picked;
  for (int i = 0; i < 200; ++i) picked.push_back(ExtensionUtil::PickARandom(list));
  // Rewinding to the same seed lets the raw draws predict the picks. This holds only while
  // PickARandom consumes exactly one Range(0, count) per call; an extra draw would shift every
  // later pick.
  engine::Random::InitState(1234);
  std::set<int> seen;
  for (int i = 0; i < 200; ++i) {
    // The upper bound is exclusive, so Range(0, 5) gives indices 0 to 4.
    const int expect = list[engine::Random::Range(0, 5)];
    ASSERT_EQ(picked[i], expect) << i;
    seen.insert(expect);
  }
  EXPECT_EQ(seen.size(), list.size()) << "every element is reachable, the last one included";

  std::set<int> seenC;
  std::set<char> seenA;
  for (int i = 0; i < 200; ++i) {
    seenC.insert(ExtensionUtil::PickARandom(carray));
    seenA.insert(ExtensionUtil::PickARandom(array));
  }
  EXPECT_EQ(seenC, (std::set<int>{1, 2, 3}));
  EXPECT_EQ(seenA, (std::set<char>{'a', 'b', 'c', 'd'}));
  // The pick is the element itself, not a copy.
  ExtensionUtil::PickARandom(carray) = 9;
  // Which slot was picked is not known, but 9 was not among the original values, so finding it
  // proves the assignment reached the array.
  EXPECT_TRUE(carray[0] == 9 || carray[1] == 9 || carray[2] == 9);
}

TEST(TaskUtilTest, TdzIsAnEvenDrawFromOneToTen) {
  engine::Random::InitState(77);
  std::vector<bool> got;
  for (int i = 0; i < 400; ++i) got.push_back(TaskUtil::Tdz());
  engine::Random::InitState(77);
  int trues = 0;
  for (int i = 0; i < 400; ++i) {
    // Range(1, 11) yields 1 to 10, and the five values 1 to 5 count as true, which makes the odds
    // even.
    const bool expect = engine::Random::Range(1, 11) < 6;
    ASSERT_EQ(got[i], expect) << i;
    trues += expect;
  }
  // About 200 of 400 draws should be true. The limits of 120 and 280 are wide enough to catch only
  // a clearly lopsided draw.
  EXPECT_GT(trues, 120);
  EXPECT_LT(trues, 280);
}

// Two pauses followed by one unpause must leave the game running; a counter would still be at one.
// Pause and time scale are global, so ending unpaused also keeps this test from stopping time for
// later ones.
TEST(BadLogicTest, PauseIsASwitchNotACounter) {
  EXPECT_EQ(BadLogic::RigidbodyConstraint, 8 + 16 + 32);
  EXPECT_EQ(CacheScene::IdScene, 100);
  BadLogic::PauseGame();
  BadLogic::PauseGame();
  EXPECT_TRUE(BadLogic::pause);
  EXPECT_EQ(engine::Time::timeScale, 0.0f);
  BadLogic::UnPauseGame();
  EXPECT_FALSE(BadLogic::pause);
  EXPECT_EQ(engine::Time::timeScale, 1.0f);
}
