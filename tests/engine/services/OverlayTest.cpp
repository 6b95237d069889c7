#include <algorithm>

#include "ServicesFixture.h"
#include "engine/automation/Automation.h"
#include "engine/core/Content.h"
#include "engine/core/Object.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/services/AdOverlay.h"
#include "engine/services/BuildSettings.h"
#include "engine/ui/UI.h"

using namespace engine;

namespace {
constexpr const char* kInter = "00000000000000aa";
constexpr const char* kVideo = "00000000000000bb";
constexpr const char* kBanner = "00000000000000cc";
}  // namespace

// The placeholder on screen, driven through real taps.
class OverlayTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    Input::Reset();
    Content::SetRoot(FB_CONTENT_DIR);
    UI::Install();
    // A game screen beneath: one button over the whole canvas.
    GameObject* canvas = GameObject::Create("GameCanvas");
    canvas->AddComponent<Canvas>()->sortingOrder = 100;
    GameObject* b = GameObject::Create("btnGame", &canvas->transform);
    b->AddComponent<UIRect>()->SetStretch();
    b->AddComponent<Image>()->color = Color{0.2f, 0.4f, 0.7f, 1};
    b->AddComponent<Button>()->onClick.AddListener([this] { ++gameClicks; });
    ASSERT_NE(AdOverlay::Create(), nullptr);
    ads.SetSdkKey(AdBuildSettings::SdkKey());
  }
  void TearDown() override {
    AdOverlay::Destroy();
    ServicesTest::TearDown();
    Input::Reset();
  }
  void Start(const std::string& settings) {
    Write("ads.json", settings);
    ads.Initialize([](const SdkConfiguration&) {});
    Seconds(ads.settings().initSeconds + 0.1);
  }
  bool Tap(const char* path) {
    auto p = UISystem::Get().TapPoint(path);
    if (!p) return false;
    Input::PushPointer({PointerEvent::Type::Down, *p, 0});
    Frames(1);
    Input::PushPointer({PointerEvent::Type::Up, *p, 0});
    Frames(1);
    return true;
  }
  bool ScreenActive() { return AdOverlay::root()->transform.Find("AdScreen")->gameObject()->activeSelf(); }

  AdService& ads = AdService::Get();
  int gameClicks = 0;
};

TEST_F(OverlayTest, InterstitialBlocksTheGameAndClosesOnlyAfterItsDelay) {
  Start(R"({"adSeconds": 3, "interstitialCloseAfter": 1.5, "loadSeconds": 0})");
  ads.Load(AdKind::Interstitial, kInter);
  Frames(1);
  ASSERT_TRUE(ads.IsReady(AdKind::Interstitial, kInter));
  ads.Show(AdKind::Interstitial, kInter);
  Frames(1);
  EXPECT_TRUE(ScreenActive());
  EXPECT_FALSE(UISystem::Get().TapPoint("btnGame"));     // covered by the backdrop
  EXPECT_FALSE(UISystem::Get().TapPoint("btnAdClose"));  // not yet interactable
  // A tap in the middle lands on the advert, not on the game.
  Input::PushPointer({PointerEvent::Type::Down, {960, 540}, 0});
  Frames(1);
  Input::PushPointer({PointerEvent::Type::Up, {960, 540}, 0});
  Frames(2);  // the click reaches the service in the frame of the release, its event the next
  EXPECT_EQ(gameClicks, 0);
  EXPECT_EQ(events.back(), "ad interstitial clicked ok");
  Seconds(1.5);
  ASSERT_TRUE(Tap("btnAdClose"));
  Frames(1);
  EXPECT_FALSE(ScreenActive());
  EXPECT_EQ(events.back(), "ad interstitial hidden ok");
  EXPECT_TRUE(Tap("btnGame"));
  EXPECT_EQ(gameClicks, 1);
}

TEST_F(OverlayTest, RewardedVideoCanBeClosedAtOnceForNoReward) {
  Start(R"({"adSeconds": 3, "loadSeconds": 0})");
  ads.Load(AdKind::Rewarded, kVideo);
  Frames(1);
  ads.Show(AdKind::Rewarded, kVideo);
  Frames(1);
  ASSERT_TRUE(Tap("btnAdClose"));
  Frames(1);
  EXPECT_EQ(events.back(), "ad rewarded hidden no");
  EXPECT_EQ(std::count(events.begin(), events.end(), "ad rewarded reward ok"), 0);
}

TEST_F(OverlayTest, PlaceholderAndBannerArePainted) {
  auto renderer = Renderer::CreateOffscreen(480, 270);
  ASSERT_TRUE(renderer);
  RenderSystem rs(renderer.get());
  rs.present = false;
  Engine::Get().AddSystem(&rs);
  AdOverlay::Destroy();
  AdOverlay::Create();  // now with its art in this renderer
  Start(R"({"adSeconds": 3, "loadSeconds": 0})");

  auto pixel = [&](int x, int y) {
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(renderer->ReadPixels(px, w, h));
    return px.empty() ? 0u : px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] & 0xffffff;
  };
  auto bright = [](uint32_t c) { return ((c >> 16) & 255) > 235 && ((c >> 8) & 255) > 235 && (c & 255) > 235; };
  auto dark = [](uint32_t c) { return ((c >> 16) & 255) < 40 && ((c >> 8) & 255) < 40 && (c & 255) < 50; };

  ads.CreateBanner(kBanner, BannerPosition::TopCenter);
  ads.ShowBanner(kBanner);
  Frames(2);
  // 1920x1080 canvas at a quarter: the 728x100 strip spans x 149..331, y 2..27.
  EXPECT_TRUE(bright(pixel(320, 14))) << std::hex << pixel(320, 14);   // the strip, beside its text
  EXPECT_FALSE(bright(pixel(20, 14))) << std::hex << pixel(20, 14);    // not across the whole width
  EXPECT_FALSE(bright(pixel(240, 40))) << std::hex << pixel(240, 40);  // nor below it

  ads.Load(AdKind::Interstitial, kInter);
  Frames(1);
  ads.Show(AdKind::Interstitial, kInter);
  Frames(2);
  EXPECT_TRUE(dark(pixel(10, 260))) << std::hex << pixel(10, 260);      // backdrop in a corner
  EXPECT_TRUE(bright(pixel(120, 180))) << std::hex << pixel(120, 180);  // the card, beside its text
  EXPECT_TRUE(dark(pixel(240, 14))) << std::hex << pixel(240, 14);      // the banner is covered too

  Engine::Get().RemoveSystem(&rs);
}

// The automation script drives the placeholder as a player would.
TEST_F(OverlayTest, ScriptTapsTheCloseControl) {
  Start(R"({"adSeconds": 2, "interstitialCloseAfter": 2, "loadSeconds": 0})");
  struct Case {
    const char* script;
    AdKind kind;
    int exit;
    const char* last;  // last ad event
  } cases[] = {
      {"wait-event ad kind=rewarded action=displayed\nwait 2.1\ntap btnAdClose\nwait-event ad action=hidden ok=true\n",
       AdKind::Rewarded, kScriptDone, "ad rewarded hidden ok"},
      {"wait-event ad action=displayed\ntap btnAdClose\n", AdKind::Interstitial, kScriptNoWidget,
       "ad interstitial revenue ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Engine::Get().Reset();  // clears a previous quit, and the scene with it
    AdOverlay::Create();
    const char* unit = c.kind == AdKind::Rewarded ? kVideo : kInter;
    ads.Load(c.kind, unit);
    Frames(1);
    ads.Show(c.kind, unit);
    ScriptRunner runner(ParseScript(c.script));
    runner.timeoutSeconds = 10;
    Engine::Get().AddSystem(&runner);
    for (int i = 0; i < 600 && !Engine::Get().quitRequested(); ++i) Frames(1, 1.0 / 60);
    Engine::Get().RemoveSystem(&runner);
    EXPECT_EQ(Engine::Get().exitCode(), c.exit);
    EXPECT_EQ(events.back(), c.last);
    if (ads.screen().showing) {
      Seconds(2.1);
      ads.Close();
      Frames(1);
    }
  }
}
