// Steady play must not allocate per frame: layout, input, widget animation and drawing of a busy
// canvas are counted here with a global allocation counter.
#include "UiFixture.h"

#include <cstdio>

#include "AllocCounter.h"
#include "engine/demo/UIDemo.h"
#include "engine/render/Renderer.h"

using namespace engine;
using T = PointerEvent::Type;

// A canvas's texts are made ready when it is first drawn, the hidden ones too: a countdown shown
// later and a score growing digit by digit load no font and no glyph then.
TEST_F(UITest, HiddenAndGrowingTextsAreReadyBeforeTheyShow) {
  if (!FB_COUNT_ALLOCATIONS) GTEST_SKIP() << "allocations are not counted under the sanitizers";
  auto r = Renderer::CreateOffscreen(640, 360);
  ASSERT_TRUE(r);
  auto* canvas = MakeCanvas();
  auto* score = Box(canvas, "Score", 100, 100, 800, 200)->AddComponent<Text>();
  score->text = "0";
  score->fontSize = 90;
  score->outline = 5;
  GameObject* countdownBox = Box(canvas, "Countdown", 700, 400, 500, 500);
  auto* countdown = countdownBox->AddComponent<Text>();
  countdown->text = "3";
  countdown->fontSize = 200;
  countdown->outline = 8;
  countdownBox->SetActive(false);
  auto frame = [&] {
    Frame();
    r->BeginFrame();
    UISystem::Get().Draw(*r);
    r->EndFrame();
  };
  frame();
  frame();
  const size_t fonts = r->fonts().sizeCount();
  alloccount::Reset();
  alloccount::Count(true);
  countdownBox->SetActive(true);
  for (int i = 0; i < 30; ++i) {
    char buf[16];
    int n = std::snprintf(buf, sizeof buf, "%d", 1234567 + i * 1111111);
    score->SetText(std::string_view(buf, (size_t)n));
    countdown->SetText(i < 10 ? "3" : i < 20 ? "2" : "1");
    frame();
  }
  alloccount::Count(false);
  EXPECT_EQ(r->fonts().sizeCount(), fonts);
  EXPECT_EQ(alloccount::Total(), 0);
}

TEST_F(UITest, SteadyFramesDoNotAllocate) {
  if (!FB_COUNT_ALLOCATIONS) GTEST_SKIP() << "allocations are not counted under the sanitizers";
  auto r = Renderer::CreateOffscreen(640, 360);
  ASSERT_TRUE(r);
  UISystem::LoadArt(*r);
  GameObject* demo = BuildUIDemo();
  ASSERT_TRUE(demo);
  // A label whose text changes every frame (a running score), longer than a short string.
  auto* scoreLabel = GameObject::Create("Score", &demo->transform)->AddComponent<Text>();
  auto frame = [&](int i) {
    char buf[48];
    int n = std::snprintf(buf, sizeof buf, "best score %d points", 1000000 + i * 37);
    scoreLabel->SetText(std::string_view(buf, (size_t)n));
    // A finger holds the stick and sweeps it; another drags the list up and down.
    Push(T::Move, {200.f + (float)(i % 40) * 3, 880}, 1);
    Push(T::Move, {1650, 500.f + (float)((i * 7) % 200)}, 2);
    Frame();
    r->BeginFrame();
    UISystem::Get().Draw(*r);
    r->EndFrame();
  };
  Frame();
  Push(T::Down, {200, 880}, 1);
  Push(T::Down, {1650, 600}, 2);
  for (int i = 0; i < 240; ++i) frame(i);  // warm caches: glyphs, art levels, buffers

  alloccount::Reset();
  alloccount::Count(true);
  for (int i = 240; i < 480; ++i) frame(i);
  alloccount::Count(false);
  EXPECT_EQ(alloccount::Total(), 0);
  alloccount::Count(true);
  void* volatile probe = ::operator new(64);  // the counter is live
  ::operator delete(probe);
  alloccount::Count(false);
  EXPECT_EQ(alloccount::Total(), 1);
  EXPECT_TRUE(demo->transform.Find("List")->gameObject()->GetComponent<ScrollRect>()->dragging());
}
