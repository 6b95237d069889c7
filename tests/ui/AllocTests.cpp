// Steady play must not allocate per frame: layout, input, widget animation and drawing of a busy
// canvas are counted here with a global allocation counter.
#include "UiFixture.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "engine/render/Renderer.h"

// The sanitizers bring their own allocator; counting is left to the plain builds.
#if defined(__SANITIZE_ADDRESS__)
#define FB_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FB_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef FB_COUNT_ALLOCATIONS
#define FB_COUNT_ALLOCATIONS 1
#endif

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"  // the replacements below pair malloc/free
#endif

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocs{0};
}  // namespace

#if FB_COUNT_ALLOCATIONS
void* operator new(std::size_t n) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocs.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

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
  g_allocs = 0;
  g_counting = true;
  countdownBox->SetActive(true);
  fprintf(stderr, "after activate %ld\n", g_allocs.load());
  for (int i = 0; i < 30; ++i) {
    fprintf(stderr, "frame %d %ld\n", i, g_allocs.load());
    char buf[16];
    int n = std::snprintf(buf, sizeof buf, "%d", 1234567 + i * 1111111);
    score->SetText(std::string_view(buf, (size_t)n));
    countdown->SetText(i < 10 ? "3" : i < 20 ? "2" : "1");
    frame();
  }
  g_counting = false;
  EXPECT_EQ(r->fonts().sizeCount(), fonts);
  EXPECT_EQ(g_allocs.load(), 0);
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

  g_allocs = 0;
  g_counting = true;
  for (int i = 240; i < 480; ++i) frame(i);
  g_counting = false;
  EXPECT_EQ(g_allocs.load(), 0);
  g_counting = true;
  void* volatile probe = ::operator new(64);  // the counter is live
  ::operator delete(probe);
  g_counting = false;
  EXPECT_EQ(g_allocs.load(), 1);
  EXPECT_TRUE(demo->transform.Find("List")->gameObject()->GetComponent<ScrollRect>()->dragging());
}
