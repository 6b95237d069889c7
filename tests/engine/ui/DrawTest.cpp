#include "UiFixture.h"

#include "engine/render/Renderer.h"

using namespace engine;

namespace {
constexpr uint32_t kRed = 0xffff0000, kBlue = 0xff0000ff, kGreen = 0xff00ff00;
}

// Widgets drawn into the off-screen target at half the reference size.
TEST_F(UITest, DrawsCanvasesOffscreen) {
  auto r = Renderer::CreateOffscreen(960, 540);
  ASSERT_TRUE(r);
  UISystem::LoadArt(*r);
  ASSERT_TRUE(r->FindSprite("ui/joystick_knob"));

  auto* canvas = MakeCanvas();
  Box(canvas, "Red", 0, 0, 960, 1080)->AddComponent<Image>()->color = {1, 0, 0, 1};
  auto* gauge = Box(canvas, "Gauge", 1200, 200, 400, 400)->AddComponent<Image>();
  gauge->color = {0, 0, 1, 1};
  gauge->imageType = ImageType::Filled;
  gauge->fillMethod = FillMethod::Radial360;
  gauge->fillOrigin = 2;  // from the top, clockwise: a quarter is the top-right quadrant
  gauge->fillAmount = 0.25f;
  auto* view = Box(canvas, "View", 1700, 700, 100, 100);
  view->AddComponent<RectMask>();
  Box(view, "Big", -50, -50, 300, 300)->AddComponent<Image>()->color = {0, 1, 0, 1};
  auto* label = Box(canvas, "Score", 1000, 700, 600, 300)->AddComponent<Text>();
  label->text = "8888";
  label->fontSize = 160;
  label->outline = 6;
  auto* hidden = Box(canvas, "Hidden", 0, 0, 1920, 1080);
  hidden->AddComponent<Image>()->color = {0, 1, 0, 1};
  hidden->SetActive(false);
  auto* faded = Box(canvas, "Faded", 0, 0, 300, 300);
  faded->AddComponent<Image>()->color = {0, 1, 0, 1};
  faded->AddComponent<CanvasGroup>()->alpha = 0;

  r->BeginFrame();
  UISystem::Get().Draw(*r);
  r->EndFrame();
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(r->ReadPixels(px, w, h));
  ASSERT_EQ(w, 960);
  auto at = [&](float cx, float cy) { return px[(size_t)(int)(cy * 0.5f) * (size_t)w + (size_t)(int)(cx * 0.5f)]; };

  EXPECT_EQ(at(480, 540), kRed);
  EXPECT_EQ(at(150, 150), kRed) << "a fully faded group draws nothing";
  EXPECT_EQ(at(1500, 300), kBlue);
  EXPECT_NE(at(1300, 300), kBlue);
  EXPECT_NE(at(1500, 500), kBlue);
  EXPECT_EQ(at(1750, 750), kGreen);
  EXPECT_NE(at(1680, 680), kGreen) << "the mask clips its children";
  EXPECT_NE(at(1850, 850), kGreen);
  // The number is drawn: a good share of its box differs from the background around it.
  uint32_t bg = at(1050, 710);
  int inked = 0, total = 0;
  for (float y = 720; y < 980; y += 4)
    for (float x = 1020; x < 1580; x += 4, ++total) inked += at(x, y) != bg;
  EXPECT_GT(inked, total / 20) << inked << " of " << total;
}

// A label that pops (its object scaled from 2 down to 0.5 over 150 frames) is drawn from a few
// font sizes a quarter octave apart, and still measures in proportion to its scale.
TEST_F(UITest, AScaledTextOpensFewFontSizesAndKeepsItsProportions) {
  auto r = Renderer::CreateOffscreen(960, 540);
  ASSERT_TRUE(r);
  TextStyle st;
  st.size = 60;
  st.outline = 4;
  const Vec2 base = r->MeasureText("Bold", "1234", st);
  ASSERT_GT(base.x, 0);
  const size_t before = r->fonts().sizeCount();
  for (int i = 0; i <= 150; ++i) {
    st.scale = 2.f - 1.5f * (float)i / 150.f;
    Vec2 m = r->MeasureText("Bold", "1234", st);
    EXPECT_NEAR(m.x / base.x, st.scale, 0.06f * st.scale) << "scale " << st.scale;
    EXPECT_NEAR(m.y / base.y, st.scale, 0.06f * st.scale) << "scale " << st.scale;
    r->BeginFrame();
    r->DrawText("Bold", "1234", {0, 0, 1920, 1080}, st);
    r->EndFrame();
  }
  // Two octaves in quarter steps: 9 sizes, each plain and outlined.
  EXPECT_LE(r->fonts().sizeCount() - before, 18u);
}
