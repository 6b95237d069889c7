/*
 * Checks coroutine tasks that belong to a component: when they start, what each kind of wait is
 * measured against, and what ends them. Owner's coroutines push a word to its log after each wait
 * they pass, so the log shows how far a task got. Tests start a task, run frames, and compare the
 * log with the scheduler's count of live tasks.
 */
#include "CoreFixture.h"

using namespace engine;

namespace {
struct Owner : Component {
  std::vector<std::string> log;
  bool flag = false;
  Task Waits(float game, float real) {
    log.push_back("begin");
    co_await WaitSeconds(game);
    log.push_back("game");
    co_await WaitRealSeconds(real);
    log.push_back("real");
  }
  Task Sub() {
    co_await NextFrame();
    log.push_back("sub");
  }
  Task Outer() {
    co_await Sub();
    log.push_back("outer");
  }
  Task Until() {
    co_await WaitUntil([this] { return flag; });
    log.push_back("until");
  }
  Task EndFrame() {
    co_await EndOfFrame();
    log.push_back("eof@" + std::to_string(Time::frameCount));
  }
  // Static so that the count can still be read after the owner and its log are destroyed.
  static inline int guardsDestroyed = 0;
  struct Guard {
    std::vector<std::string>* log;
    ~Guard() {
      // Writes into the owner's log, so the coroutine frame has to be destroyed while the
      // component still exists.
      log->push_back("frame destroyed");
      ++guardsDestroyed;
    }
  };
  Task Guarded() {
    Guard g{&log};
    co_await WaitSeconds(100);
    log.push_back("never");
  }
  Task StopsItself() {
    co_await NextFrame();
    StopAllTasks();
    log.push_back("after stop");  // runs on to the next wait, like a coroutine does
    co_await NextFrame();
    log.push_back("never");
  }
};
Owner* MakeOwner() { return GameObject::Create("O")->AddComponent<Owner>(); }
}  // namespace

TEST_F(CoreTest, TaskRunsAtOnceUpToItsFirstWait) {
  Owner* o = MakeOwner();
  o->StartTask(o->Waits(0.5f, 0.5f));
  EXPECT_EQ(o->log, (std::vector<std::string>{"begin"}));
}

// Game-time waits stand still at time scale 0 and at pause; real-time waits go on.
TEST_F(CoreTest, GameWaitsStandStillAtTimeScaleZeroRealWaitsDoNot) {
  Owner* o = MakeOwner();
  o->StartTask(o->Waits(0.5f, 0.5f));
  Time::timeScale = 0;
  Frames(120);
  EXPECT_EQ(o->log.size(), 1u) << "game-time wait passed at time scale 0";
  Time::timeScale = 1;
  // 31 frames of 1/60 s are about 0.517 s, just past the 0.5 s game wait. The real-time wait
  // begins only then, so it is still pending.
  Frames(31);
  ASSERT_EQ(o->log.size(), 2u);
  Time::timeScale = 0;
  Frames(31);
  EXPECT_EQ(o->log.size(), 3u) << "real-time wait must pass while paused";
}

TEST_F(CoreTest, SlowedGameTimeStretchesGameWaits) {
  Owner* o = MakeOwner();
  Time::timeScale = 0.5f;
  o->StartTask(o->Waits(0.5f, 100.f));
  Frames(58);  // 0.483 game s
  EXPECT_EQ(o->log.size(), 1u);
  // 62 frames at half speed make about 0.517 game seconds, past the 0.5 s wait.
  Frames(4);
  EXPECT_EQ(o->log.size(), 2u);
}

TEST_F(CoreTest, CancellationByStopDeactivationAndDestructionDestroysFrames) {
  for (int how = 0; how < 3; ++how) {
    Engine::Get().Reset();
    Owner* o = MakeOwner();
    o->StartTask(o->Guarded());
    ASSERT_EQ(o->liveTaskCount(), 1);
    // The counter outlives each round, so without this the second round would read 2.
    Owner::guardsDestroyed = 0;
    if (how == 0) o->StopAllTasks();
    if (how == 1) o->gameObject()->SetActive(false);
    if (how == 2) {
      Object::Destroy(o->gameObject());
      Frames(1);
    } else {
      EXPECT_EQ(o->log, (std::vector<std::string>{"frame destroyed"})) << "case " << how;
      EXPECT_EQ(o->liveTaskCount(), 0);
    }
    EXPECT_EQ(Owner::guardsDestroyed, 1) << "case " << how;
    Frames(3);
    EXPECT_EQ(TaskScheduler::Get().liveCount(), 0u);
  }
}

TEST_F(CoreTest, DestroyedOwnerCancelsTasksWithoutTouchingThem) {
  Owner* o = MakeOwner();
  o->StartTask(o->Waits(0.1f, 0.1f));
  Object::Destroy(o->gameObject());
  // Half a second is longer than both 0.1 s waits together, so a task left behind would have come
  // due by now.
  Frames(30);
  EXPECT_EQ(TaskScheduler::Get().liveCount(), 0u);
}

TEST_F(CoreTest, NestedTasksWaitUntilAndEndOfFrame) {
  Owner* o = MakeOwner();
  o->StartTask(o->Outer());
  o->StartTask(o->Until());
  Frames(1);
  // The inner task's end resumes the outer one in the same frame.
  EXPECT_EQ(o->log, (std::vector<std::string>{"sub", "outer"}));
  o->flag = true;
  Frames(1);
  EXPECT_EQ(o->log.back(), "until");
  Frames(1);
  o->StartTask(o->EndFrame());
  // Read before the frame runs. The frame raises the count by one, and the end-of-frame wait
  // finishes inside that same frame, hence f + 1.
  int64_t f = Time::frameCount;
  Frames(1);
  EXPECT_EQ(o->log.back(), "eof@" + std::to_string(f + 1));
}

TEST_F(CoreTest, TaskStoppingItselfEndsAtItsNextWait) {
  Owner* o = MakeOwner();
  o->StartTask(o->StopsItself());
  Frames(3);
  EXPECT_EQ(o->log, (std::vector<std::string>{"after stop"}));
  EXPECT_EQ(TaskScheduler::Get().liveCount(), 0u);
}

TEST_F(CoreTest, NoTaskOnInactiveObject) {
  Owner* o = MakeOwner();
  o->gameObject()->SetActive(false);
  TaskHandle h = o->StartTask(o->Waits(1, 1));
  // The body does not run even up to its first wait: "begin" is missing from the log.
  EXPECT_FALSE(h.IsRunning());
  EXPECT_TRUE(o->log.empty());
}
