/*
 * Checks when clip events fire and how an animator's time moves. The tests step the animator by
 * hand through Update or let whole engine frames drive it, then compare the probe's calls or the
 * state's normalized time with values worked out from the steps.
 */
#include "AnimFixture.h"

using namespace engine;

namespace {

std::string OneClip(const char* wrap, const char* events, const char* extraParams = "", const char* transitions = "") {
  // The clip is one second long, so seconds and normalized time are the same number below. Text
  // for transitions lands directly after the clip's value and must bring its own leading comma.
  return std::string(R"({"parameters": [)") + extraParams + R"(],
    "clips": {"C": {"wrap": ")" + wrap + R"(", "length": 1, "events": )" + events + R"(}},
    "layers": [{"states": [{"name": "A", "clip": "C")" + transitions + R"(}, {"name": "B"}]}]})";
}

}  // namespace

TEST_F(AnimTest, EventsFireOncePerCrossingAcrossLoopsAndLargeSteps) {
  struct Case {
    const char* wrap;
    float eventTime;
    std::vector<float> steps;
    int hits;
  };
  // Steps add up. With the loop event at 0.25, a single 3.5 s step passes 0.25, 1.25, 2.25 and
  // 3.25, hence 4; the once clip stops at 1 and gives 1. The pingpong event at 1 is met at 1 s and
  // 3 s, hence 2.
  const Case cases[] = {
      {"loop", 0.25f, {0.2f, 0.2f, 0.2f, 0.2f, 0.2f}, 1},  // to 1.0
      {"loop", 0.25f, {0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.3f}, 2},  // 1.3 passes 1.25
      {"loop", 0.25f, {3.5f}, 4},  // one step over four passes
      {"loop", 0.25f, {0.25f, 0.f, 0.f, 0.75f}, 1},  // landing on it counts once
      {"loop", 0.f, {0.f, 0.f, 1.f}, 2},  // start point at entry, then again at the next pass
      {"loop", 1.f, {1.f, 0.f, 1.f}, 2},  // end point once per pass
      {"once", 0.25f, {3.5f}, 1},
      {"once", 1.f, {0.5f, 0.5f, 5.f}, 1},
      {"pingpong", 0.25f, {4.f}, 4},  // there at 0.25 and 2.25, back at 1.75 and 3.75
      {"pingpong", 1.f, {3.f}, 2},  // turning point once per turn
  };
  for (const Case& c : cases) {
    Engine::Get().Reset();
    std::string ev = R"([{"time": )" + std::to_string(c.eventTime) + R"(, "function": "Hit"}])";
    Animator* a = Make(OneClip(c.wrap, ev.c_str()));
    for (float s : c.steps) a->Update(s);
    EXPECT_EQ(probe->hits, c.hits) << c.wrap << " event at " << c.eventTime << " after " << c.steps.size() << " steps";
  }
}

TEST_F(AnimTest, EventsCallEveryReceiverOfTheObjectInTimeOrderWithTheirArgument) {
  // The events are listed out of order on purpose: the calls must come by time, 0.1, 0.2, 0.3. No
  // component has a Nobody, which must cost a warning and nothing else.
  Animator* a = Make(OneClip("once", R"([
      {"time": 0.3, "function": "Say", "string": "late"},
      {"time": 0.1, "function": "Count", "int": 7},
      {"time": 0.2, "function": "Take", "float": 0.5},
      {"time": 0.4, "function": "Nobody"}])"));
  // Added after Make has activated the animator, so events must also reach a component that joined
  // later.
  auto* second = root->AddComponent<AnimProbe>();
  auto* child = arm->AddComponent<AnimProbe>();
  a->Update(1.f);
  std::vector<std::string> want = {"Count:7", "Take:0.500000", "Say:late"};
  EXPECT_EQ(probe->calls, want);
  EXPECT_EQ(second->calls, want) << "every component of the animator's object";
  EXPECT_TRUE(child->calls.empty()) << "not its children";
  // Playing again passes Nobody a second time, yet the warning count must stay at 1.
  a->Play("A", 0, 0.f);
  a->Update(1.f);
  EXPECT_EQ(Count("'Nobody' has no receiver"), 1) << "warned once per name";
}

TEST_F(AnimTest, EventsThatChangeTheAnimatorStopTheStepSafely) {
  // A looping clip whose event restarts it, disables the animator or hides its object: one call
  // per step, no runaway and no touching freed state.
  enum Action { Restart, Rebind, Deactivate, Disable, Reenter };
  for (Action act : {Restart, Rebind, Deactivate, Disable, Reenter}) {
    Engine::Get().Reset();
    Animator* a = Make(OneClip("loop", R"([{"time": 0.5, "function": "Hit"}])"));
    probe->onHit = [&, a] {
      switch (act) {
        case Restart: a->Play("A", 0, 0.f); break;
        case Rebind: a->Rebind(); break;
        case Deactivate: root->SetActive(false); break;
        case Disable: a->SetEnabled(false); break;
        case Reenter: a->Update(100.f); break;
      }
    };
    a->Update(10.f);
    // Ten seconds meet the event at 0.5, 1.5 and so on to 9.5, ten times. Restart, Rebind and
    // Deactivate end the step at the first hit. Disable lets the running step finish, and the
    // nested Update(100) of Reenter adds nothing, or the count would be far above 10.
    EXPECT_EQ(probe->hits, act == Disable || act == Reenter ? 10 : 1) << act;
    if (act == Restart) {
      // The rest of the 10 s is dropped at the restart, so the state stands at 0 and another 0.6 s
      // meets the event just once.
      EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.f, 1e-6f);
      a->Update(0.6f);
      EXPECT_EQ(probe->hits, 2);
    }
  }
}

TEST_F(AnimTest, ManualUpdateAdvancesExactlyByTimeAndSpeeds) {
  Animator* a = Make(R"({
    "parameters": [{"name": "fSpeed", "type": "float", "default": 1}],
    "clips": {"Move": {"length": 2, "curves": [{"path": "Body/ArmL", "property": "position.x", "keys": [[0, 0], [2, 20]]}]}},
    "layers": [{"states": [{"name": "A", "clip": "Move", "speed": 2, "speedParameter": "fSpeed"}]}]
  })");
  struct Step {
    float animatorSpeed, fSpeed, dt, x;
  };
  // x accumulates: state time += dt * animator speed * state speed * fSpeed.
  const Step steps[] = {{1, 1, 0.1f, 2}, {1, 0.5f, 0.2f, 4}, {0.5f, 1, 0.2f, 6}, {1, 0, 0.3f, 6}, {1, 1, 0.f, 6}};
  // The curve rises by 10 a second. The first step gives 0.1 x 1 x 2 x 1 = 0.2 s, so x is 2; the
  // second and third also come to 0.2 s each, and a zero fSpeed or dt adds nothing.
  for (const Step& s : steps) {
    a->speed = s.animatorSpeed;
    a->SetFloat("fSpeed", s.fSpeed);
    a->Update(s.dt);
    EXPECT_NEAR(arm->transform.localPosition().x, s.x, 1e-4f);
  }
  auto info = a->GetCurrentAnimatorStateInfo(0);
  // 0.6 s of a 2 s clip is 0.3. The multiplier below is fSpeed alone, without the state's speed of
  // 2.
  EXPECT_NEAR(info.normalizedTime, 0.3f, 1e-5f);
  EXPECT_FLOAT_EQ(info.length, 2.f);
  EXPECT_FALSE(info.loop);
  EXPECT_FLOAT_EQ(info.speedMultiplier, 1.f);
}

TEST_F(AnimTest, DisabledAnimatorStandsStillAndStartsOverWhenEnabled) {
  Animator* a = Make(OneClip("loop", "[]"));
  Frames(3, 0.1);
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.3f, 1e-5f);
  a->SetEnabled(false);
  Frames(5, 0.1);
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.3f, 1e-5f);
  a->Update(0.2f);  // by hand it still moves
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-5f);
  a->SetEnabled(true);
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.f, 1e-6f) << "enabling rebinds";
  // With this set, switching off and on keeps the 0.2 s played since the rebind.
  a->keepAnimatorStateOnDisable = true;
  Frames(2, 0.1);
  a->SetEnabled(false);
  a->SetEnabled(true);
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.2f, 1e-5f);
}

TEST_F(AnimTest, UnscaledAnimatorRunsOnRealTimeWhilePaused) {
  Animator* game = Make(OneClip("loop", "[]"));
  Animator* real = root->AddComponent<Animator>();
  real->updateMode = AnimatorUpdateMode::UnscaledTime;
  real->SetController(game->controller.asset);
  Time::timeScale = 0;
  Frames(4, 0.1);
  EXPECT_FLOAT_EQ(game->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.f);
  EXPECT_NEAR(real->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.4f, 1e-5f);
  // Two frames of 0.1 s at half scale add 0.1 to the game animator and the full 0.2 to the other,
  // 0.4 to 0.6.
  Time::timeScale = 0.5f;
  Frames(2, 0.1);
  EXPECT_NEAR(game->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.1f, 1e-5f);
  EXPECT_NEAR(real->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.6f, 1e-5f);
  EXPECT_EQ(AnimationSystem::Get().animatorCount(), 2u);
  Object::Destroy(root);
  // One more frame runs before the count is read, to let Destroy take effect.
  Frames(1, 0.1);
  EXPECT_EQ(AnimationSystem::Get().animatorCount(), 0u);
}
