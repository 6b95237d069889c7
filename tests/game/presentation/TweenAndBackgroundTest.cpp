// Background scattering and the screen tweens.
#include <cmath>
#include <vector>

#include "GameFixture.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "game/presentation/Fader.h"
#include "game/presentation/RadomBackground.h"
#include "game/presentation/Scaler.h"

using namespace engine;

namespace {

using Presentation = GameTest;

TEST_F(Presentation, DecorationsGoToTheirRectanglesInGroupsAndTheRestHide) {
  // A fixed seed makes the scattered positions the same on each run.
  Random::InitState(3);
  GameObject* go = GameObject::Create("Decor");
  auto* bg = go->AddComponent<RadomBackground>();
  for (int i = 0; i < 10; ++i) GameObject::Create("D" + std::to_string(i), &go->transform)->transform.SetPosition({0, 0, 7});
  std::vector<Vec2> mins = {{0, 0}, {100, 50}}, maxs = {{10, 5}, {120, 60}};
  // Groups of 4 over two rectangles use children 0 to 3 and 4 to 7; children 8 and 9 have no
  // rectangle left and must be hidden.
  bg->RandomBg(mins, maxs, 4);
  for (int i = 0; i < 10; ++i) {
    GameObject* ch = go->childAt(static_cast<size_t>(i));
    Vec3 p = ch->transform.position();
    if (i < 8) {
      // Child 5 gives r = 1, so its x must lie in 100 to 120 and its y in 50 to 60.
      int r = i / 4;
      EXPECT_TRUE(ch->activeSelf()) << i;
      EXPECT_GE(p.x, mins[r].x) << i;
      EXPECT_LE(p.x, maxs[r].x) << i;
      EXPECT_GE(p.y, mins[r].y) << i;
      EXPECT_LE(p.y, maxs[r].y) << i;
      EXPECT_FLOAT_EQ(p.z, 7) << i;  // depth kept
      float z = ch->transform.eulerAngles().z;
      EXPECT_NEAR(z, std::round(z), 1e-3) << "whole degrees";
    } else {
      EXPECT_FALSE(ch->activeSelf()) << i;
    }
  }
}

TEST_F(Presentation, FadeEndsExactlyOnItsTargetThenCompletesNextFrame) {
  GameObject* go = GameObject::Create("Overlay");
  auto* f = go->AddComponent<Fader>();
  std::vector<int> values;
  int completedAt = -1, frame = 0;
  // The completion callback captures frame by reference, so it records the loop's count at the
  // moment it runs.
  f->Fade([&](uint8_t v) { values.push_back(v); }, 255, 0, 0.5f, [&] { completedAt = frame; });
  // Half a second is 32 frames at 64 a second; 40 leave room for the completion.
  for (frame = 1; frame <= 40; ++frame) Frames(1);
  ASSERT_GE(values.size(), 30u);
  EXPECT_EQ(values.back(), 0);
  for (size_t i = 1; i < values.size(); ++i) EXPECT_LE(values[i], values[i - 1]);
  // The value 0 came on the frame that used up the half second; completion one frame later.
  EXPECT_EQ(completedAt, static_cast<int>(values.size()));
}

TEST_F(Presentation, FadeWithoutCompletionOnAnInactiveObjectStartsNothing) {
  GameObject* go = GameObject::Create("Overlay");
  auto* f = go->AddComponent<Fader>();
  int calls = 0;
  f->Fade([&](uint8_t) { ++calls; }, 0, 255, 1.f);
  Frames(2);
  int before = calls;
  // The first fade lasts a second and is still running here, so an unchanged count shows both that
  // it stopped and that the second never sent a value.
  go->SetActive(false);
  f->Fade([&](uint8_t) { ++calls; }, 0, 255, 1.f);
  Frames(5);
  EXPECT_GT(before, 0);
  EXPECT_EQ(calls, before);
}

TEST_F(Presentation, ScalerStepsPerFrameAndANewTweenSnapsTheOldOne) {
  GameObject* go = GameObject::Create("Pulse");
  auto* s = go->AddComponent<Scaler>();
  Frames(1);
  bool done = false;
  s->Scale(1.f, 0.01f, [&] { done = true; });  // toward the current scale: done at once
  EXPECT_TRUE(done);
  s->Scale(1.2f, 0.01f);
  // Five steps of 0.01 from 1 give 1.05, well short of the 1.2 target.
  Frames(5);
  EXPECT_NEAR(go->transform.localScale().x, 1.05f, 1e-4);
  s->Scale(0.5f, 0.1f);  // snaps to 1.2 first, then goes down
  // 1.2 - 0.1 = 1.1; without the snap the step would start at 1.05 and give 0.95.
  Frames(1);
  EXPECT_NEAR(go->transform.localScale().x, 1.1f, 1e-4);
  // Six more steps reach 0.5; the spare frames show that it stays there without overshooting.
  Frames(10);
  EXPECT_FLOAT_EQ(go->transform.localScale().x, 0.5f);
  EXPECT_TRUE(s->done);
}

}  // namespace
