// Hit bursts of slow motion (windows of real time), held slow motion, reset and the physics step,
// driven by the frame loop on the real slow-motion template. Frames are 1/64 s of real time.
#include "GameFixture.h"
#include "game/presentation/SlowMotionIntro.h"
#include "game/presentation/SlowMotionManager.h"

using namespace engine;

namespace {
// Frames of 1/64 s: the hit windows (0.5 s) are whole numbers of frames.
constexpr double kStep = 1.0 / 64;

class SlowMotion : public SoundRecordingTest {
 protected:
  void SetUp() override {
    SoundRecordingTest::SetUp();
    Spawn("Managers/SlowMotion");
    sm = SlowMotionManager::Instance;
    ASSERT_NE(sm, nullptr);
    sm->realtimeCDOnHit = 0.5f;  // 32 frames
    sm->timeSacleOnHit = 0.25f;
    sm->timeScale = 1;
  }
  // Frames until the time scale is back to normal (at most `limit`).
  int FramesUntilNormal(int limit = 400) {
    for (int i = 1; i <= limit; ++i) {
      Frames(1, kStep);
      if (Time::timeScale == 1.f) return i;
    }
    return -1;
  }
  SlowMotionManager* sm = nullptr;
};
}  // namespace

TEST_F(SlowMotion, OneHitSlowsForExactlyOneWindow) {
  sm->_SlowOnHit();
  EXPECT_EQ(Time::timeScale, 0.25f);
  EXPECT_TRUE(sm->slowOnHit);
  int n = FramesUntilNormal();
  EXPECT_GE(n, 32);
  EXPECT_LE(n, 33);
  EXPECT_FALSE(sm->slowOnHit);
  EXPECT_EQ(sm->countSlowOnHit, 0);
}

TEST_F(SlowMotion, HitsInsideAWindowExtendByWholeWindowsFromTheFirstHit) {
  struct Case {
    std::vector<int> hitFrames;  // frames after the first hit at which more hits land
    int windows;                 // windows until normal time
  } cases[] = {
      {{}, 1},
      {{10}, 2},
      {{5, 20, 31}, 2},  // many hits in one window: still one more window
      {{10, 40}, 3},     // one in the first, one in the second
      {{10, 70}, 2},     // the second lands after the burst ended: a fresh burst
  };
  for (auto& k : cases) {
    sm->ResetScene();
    Frames(1, kStep);
    sm->_SlowOnHit();
    int frame = 0, normalAt = -1;
    size_t next = 0;
    while (frame < 300 && normalAt < 0) {
      Frames(1, kStep);
      ++frame;
      if (next < k.hitFrames.size() && frame == k.hitFrames[next]) {
        if (Time::timeScale == 1.f) break;  // the burst already ended
        sm->_SlowOnHit();
        ++next;
      }
      if (Time::timeScale == 1.f) normalAt = frame;
    }
    if (normalAt < 0) normalAt = frame;
    EXPECT_GE(normalAt, 32 * k.windows) << "case with " << k.hitFrames.size() << " hits";
    EXPECT_LE(normalAt, 32 * k.windows + 1) << "case with " << k.hitFrames.size() << " hits";
  }
}

TEST_F(SlowMotion, HeldSlowMotionIgnoresHitsAndSetsTheCallersScale) {
  sm->_SlowOnHit();
  sm->CarSlow(true, 0.2f);  // drops the pending window
  EXPECT_EQ(Time::timeScale, 0.2f);
  EXPECT_TRUE(sm->slowOnHit);
  int before = sm->countSlowOnHit;
  sm->_SlowOnHit();
  EXPECT_EQ(sm->countSlowOnHit, before) << "not counted";
  EXPECT_EQ(Time::timeScale, 0.2f);
  Frames(100, kStep);
  EXPECT_EQ(Time::timeScale, 0.2f) << "held until released";
  EXPECT_NEAR(Time::fixedDeltaTime, 0.004f, 1e-7f) << "50 physics steps per real second";

  sm->CarSlow(false, 1);
  EXPECT_EQ(Time::timeScale, 1.f);
  EXPECT_FALSE(sm->slowOnHit);
  sm->_SlowOnHit();  // a fresh burst
  EXPECT_EQ(Time::timeScale, 0.25f);
  int n = FramesUntilNormal();
  EXPECT_GE(n, 32);
  EXPECT_LE(n, 33);
}

TEST_F(SlowMotion, PauseIsLeftAlone) {
  BadLogic::PauseGame();
  sm->CarSlow(true, 0.2f);
  EXPECT_EQ(Time::timeScale, 0.f);
  EXPECT_FALSE(sm->bCarSlow);
  sm->_SlowOnHit();
  EXPECT_EQ(Time::timeScale, 0.f);
  EXPECT_EQ(sm->countSlowOnHit, 0);
  Frames(3, kStep);
  EXPECT_GT(Time::fixedDeltaTime, 0.f) << "the step is not touched while paused";
  BadLogic::UnPauseGame();

  // A burst that ends while paused keeps the pause's time scale.
  sm->_SlowOnHit();
  Frames(10, kStep);
  BadLogic::PauseGame();
  Frames(40, kStep);
  EXPECT_EQ(Time::timeScale, 0.f);
  EXPECT_FALSE(sm->slowOnHit);
}

TEST_F(SlowMotion, ResetReturnsToNormalTime) {
  sm->CarSlow(true, 0.2f);
  sm->ResetScene();
  EXPECT_EQ(Time::timeScale, 1.f);
  EXPECT_FALSE(sm->bCarSlow);
  EXPECT_FALSE(sm->slowOnHit);
  sm->_SlowOnHit();
  sm->ResetScene();
  Frames(1, kStep);
  EXPECT_EQ(Time::timeScale, 1.f);
  EXPECT_NEAR(Time::fixedDeltaTime, 0.02f, 1e-7f);
  sm->_SlowOnHit();  // the cancelled window does not block a new one
  EXPECT_TRUE(sm->slowOnHit);
  Frames(40, kStep);
  EXPECT_EQ(Time::timeScale, 1.f);
}

TEST_F(SlowMotion, IntroRunsFastThenFreezes) {
  auto* go = GameObject::Create("Intro");
  auto* intro = go->AddComponent<SlowMotionIntro>();
  intro->duration = 0.25f;  // 16 frames
  sm->gameObject()->SetActive(false);
  Frames(1, kStep);
  EXPECT_EQ(SlowMotionIntro::Instance, intro);
  EXPECT_EQ(Time::timeScale, 2.f);
  intro->startSlow();
  Frames(1, kStep);
  EXPECT_EQ(Time::timeScale, 0.001f);
  Frames(17, kStep);
  EXPECT_EQ(Time::timeScale, 0.002f);
  intro->startSlow();  // locked: nothing
  EXPECT_TRUE(intro->slow);
}
