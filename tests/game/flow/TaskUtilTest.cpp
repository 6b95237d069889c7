// Delayed calls, the pause switch and the self-creating singleton, driven by the real frame loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/flow/BadLogic.h"
#include "game/flow/ExtensionUtil.h"
#include "game/flow/Singleton.h"
#include "game/flow/TaskUtil.h"

#include "GameFixture.h"

using namespace engine;

// At global scope, like the game's classes, so that log lines name it plainly.
struct Wallet : Singleton<Wallet> {};

namespace {
// An empty component that owns the delayed calls, so that stopping its tasks or switching its
// object off can be tested.
struct Holder : Component {};

class GameTasks : public GameTest {
 protected:
  // Set in the constructor so that it already holds when GameTest::SetUp runs.
  GameTasks() { captureLog = true; }
  void SetUp() override {
    GameTest::SetUp();
    owner = GameObject::Create("Owner")->AddComponent<Holder>();
  }
  Holder* owner = nullptr;
};
}  // namespace

TEST_F(GameTasks, RealTimeCallFiresWhilePausedGameTimeCallWaitsForResume) {
  int real = 0, game = 0;
  TaskUtil::Schedule(owner, [&] { ++real; }, 0.5f);
  TaskUtil::ScheduleWithTimeScale(owner, [&] { ++game; }, 0.5f);
  BadLogic::PauseGame();
  EXPECT_TRUE(BadLogic::pause);
  EXPECT_EQ(Time::timeScale, 0.f);
  Frames(40);
  EXPECT_EQ(real, 1);
  EXPECT_EQ(game, 0);
  // The pause came right after scheduling, so nearly the whole 0.5 s of game time still has to
  // pass in the frames below.
  BadLogic::UnPauseGame();
  Frames(40);
  EXPECT_EQ(game, 1);
  EXPECT_EQ(real, 1) << "each call fires once";
}

TEST_F(GameTasks, ArgumentFormAndCancellationByTheOwner) {
  std::string got;
  TaskUtil::Schedule<std::string>(owner, [&](std::string s) { got = s; }, 0.1f, "arg");
  Frames(10);
  EXPECT_EQ(got, "arg");
  int n = 0;
  TaskUtil::Schedule(owner, [&] { ++n; }, 0.2f);
  owner->StopAllTasks();
  TaskUtil::ScheduleWithTimeScale(owner, [&] { ++n; }, 0.2f);
  // Two ways to lose a pending call: StopAllTasks dropped the first, and switching the owner off
  // drops the second. Switching it on again must not revive it.
  owner->gameObject()->SetActive(false);
  owner->gameObject()->SetActive(true);
  Frames(60);
  EXPECT_EQ(n, 0);
}

TEST_F(GameTasks, PauseIsASwitchNotACounter) {
  BadLogic::PauseGame();
  BadLogic::PauseGame();
  // Two pauses and one resume leave the game running; a counter would still stand at one.
  BadLogic::UnPauseGame();
  EXPECT_FALSE(BadLogic::pause);
  EXPECT_EQ(Time::timeScale, 1.f);
}

TEST_F(GameTasks, SingletonCreatesOnceFindsExistingAndDiesOnDestroy) {
  // The singleton's state outlives its object, as the null result further down shows, so each
  // scenario starts from a cleared one.
  Wallet::ResetForTests();
  Wallet* w = Wallet::Instance();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->gameObject()->name, "(singleton) Wallet");
  EXPECT_TRUE(w->gameObject()->IsPersistent());
  EXPECT_EQ(Wallet::Instance(), w);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0], "[Singleton] An instance of Wallet is needed in the scene, so '(singleton) Wallet' was created "
                      "with DontDestroyOnLoad.");
  Object::Destroy(w->gameObject());
  // The frame lets the destruction take effect. From then on Instance returns null instead of
  // creating another wallet, until ResetForTests.
  Frames(1);
  log.clear();
  EXPECT_EQ(Wallet::Instance(), nullptr);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "[Singleton] Instance 'Wallet' already destroyed on application quit. Won't create again - "
                      "returning null.");

  // One placed in the scene is used, and a second one is reported.
  Wallet::ResetForTests();
  log.clear();
  GameObject::Create("Bank")->AddComponent<Wallet>();
  EXPECT_EQ(Wallet::Instance()->gameObject()->name, "Bank");
  EXPECT_EQ(log.back(), "[Singleton] Using instance already created: Bank");
  Wallet::ResetForTests();
  GameObject::Create("Bank2")->AddComponent<Wallet>();
  log.clear();
  // Bank is still in the scene beside Bank2, so the search meets two wallets and reports it.
  Wallet::Instance();
  EXPECT_EQ(log.back(),
            "[Singleton] Something went really wrong  - there should never be more than 1 singleton! Reopening the "
            "scene might fix it.");
  // The objects go first and the singleton's state second, because a destroyed wallet leaves
  // Instance refusing to create a new one.
  Engine::Get().Reset();
  Wallet::ResetForTests();
}

TEST_F(GameTasks, ResetTransformPutsTheObjectAtTheOrigin) {
  owner->transform().SetPosition({3, 4, 5});
  owner->transform().SetEulerAngles({0, 0, 40});
  owner->transform().SetLocalScale({2, 3, 4});
  // Position, rotation and scale were all moved off their defaults, so a reset that skipped one
  // would show.
  ExtensionUtil::ResetTransform(owner);
  EXPECT_EQ(owner->transform().position(), Vec3(0, 0, 0));
  EXPECT_EQ(owner->transform().localScale(), Vec3(1, 1, 1));
  EXPECT_NEAR(owner->transform().eulerAngles().z, 0, 1e-4);
}
