/*
 * Steps the engine through whole frames and checks the clock, the physics step count, repeatable
 * random numbers and the text of event lines. Each test starts from the engine reset done by the
 * fixture.
 */
#include "CoreFixture.h"

#include "engine/core/Random.h"

using namespace engine;

// The game keeps the physics step at 0.02 x time scale: 50 steps per real second at any scale.
TEST_F(CoreTest, FixedStepsPerRealSecondUnderTimeScales) {
  for (float scale : {1.f, 0.2f, 0.5f}) {
    Engine::Get().Reset();
    Time::timeScale = scale;
    // At scale 0.2 the step is 0.004: ten real seconds are 2 scaled ones, and 2 / 0.004 gives 500
    // steps, as 10 / 0.02 does at scale 1.
    Time::fixedDeltaTime = 0.02f * scale;
    int64_t before = Engine::Get().fixedStepCount();
    Frames(600);  // ten real seconds at 60 fps
    int64_t steps = Engine::Get().fixedStepCount() - before;
    EXPECT_NEAR(static_cast<double>(steps), 500.0, 1.0) << "scale " << scale;
    EXPECT_NEAR(Time::time, 10.0 * scale, 1e-3);
  }
}

TEST_F(CoreTest, MaximumDeltaTimeCapsALongFrame) {
  Engine::Get().RunFrame(5.0);
  EXPECT_NEAR(Time::deltaTime, Time::maximumDeltaTime, 1e-6);
  EXPECT_NEAR(Time::unscaledDeltaTime, 5.0, 1e-6);
  // At a 0.02 step, five uncapped seconds would cost 250 steps in this one frame.
  EXPECT_LE(Engine::Get().fixedStepCount(), 17);
}

TEST_F(CoreTest, SeededRandomRepeats) {
  Random::InitState(7);
  std::vector<int> a, b;
  for (int i = 0; i < 100; ++i) a.push_back(Random::Range(1, 11));
  Random::InitState(7);
  for (int i = 0; i < 100; ++i) b.push_back(Random::Range(1, 11));
  EXPECT_EQ(a, b);
  for (int v : a) {
    EXPECT_GE(v, 1);
    EXPECT_LE(v, 10);
  }
  // The upper bound is exclusive, so Range(1, 11) stops at 10; an empty range returns the bound
  // itself.
  EXPECT_EQ(Random::Range(5, 5), 5);
}

#include "engine/core/Events.h"

// Event lines: the fixed head, escaped text and numbers as short plain decimals.
TEST_F(CoreTest, EventLinesAreCompactJson) {
  std::vector<std::string> lines;
  int id = EventLog::AddListener([&](std::string_view, const EventField*, size_t, std::string_view line) {
    lines.emplace_back(line);
  });
  Frames(3);
  EventLog::Emit("t", {{"f", 10.0f}, {"g", 0.25}, {"h", 1.f / 3.f}, {"i", 7}, {"s", "a\"b\n"}, {"b", true},
                       {"big", 3.0e20}});
  EventLog::RemoveListener(id);
  ASSERT_EQ(lines.size(), 1u);
  // Three frames of 1/60 give t 0.0500. Whole floats lose their decimals, and a float third prints
  // only the digits a float needs.
  EXPECT_EQ(lines[0],
            "{\"frame\": 3, \"t\": 0.0500, \"type\": \"t\", \"f\": 10, \"g\": 0.25, \"h\": 0.33333334, \"i\": 7, "
            "\"s\": \"a\\\"b\\n\", \"b\": true, \"big\": 3e+20}");
}
