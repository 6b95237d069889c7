/*
 * Drives the UI widgets with a simulated pointer and checks what they end up showing. A widget
 * test builds a small canvas, queues pointer events, runs frames so that they are handled, then
 * reads positions, looks or click counts. Where a rectangle is read after a change made by script
 * or by a clip, the layout is run first to bring it up to date. Screen y grows downwards, so
 * dragging a list up makes its top smaller. The fill tests need no canvas and work on plain
 * geometry and a bare image.
 */
#include "UiFixture.h"

#include <cmath>
#include <limits>

#include "engine/anim/Animator.h"
#include "engine/automation/Automation.h"
#include "engine/demo/UIDemo.h"

using namespace engine;
using T = PointerEvent::Type;

namespace {

// Shoelace formula: the cross products of neighbouring corners add up to twice the signed area, so
// the sum is halved and the sign dropped, whatever the winding. The modulo joins the last corner
// to the first. An empty polygon skips the loop and gives 0.
float Area(const std::vector<Vec2>& p) {
  float a = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Vec2 &u = p[i], &v = p[(i + 1) % p.size()];
    a += u.x * v.y - v.x * u.y;
  }
  return std::fabs(a) * 0.5f;
}

}  // namespace

// ------------------------------------------------------------------ fill

TEST(UIFill, PolygonCoversTheFilledShare) {
  const Rect sq{100, 100, 200, 200};
  struct Case {
    FillMethod method;
    int origin;
    bool clockwise;
    float amount, share;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Share is the part of the square's area expected back: 0.3 means 12000 of 40000 square pixels.
  // The radial amounts in range are multiples of an eighth, because an eighth of a turn from the
  // middle of a side covers exactly an eighth of a square; for a tenth of a turn, amount and share
  // would differ.
  const Case cases[] = {
      {FillMethod::Horizontal, 0, true, 0.3f, 0.3f},  {FillMethod::Horizontal, 1, true, 0.6f, 0.6f},
      {FillMethod::Vertical, 0, true, 0.25f, 0.25f},  {FillMethod::Vertical, 1, true, 0.8f, 0.8f},
      {FillMethod::Radial360, 0, true, 0.125f, 0.125f}, {FillMethod::Radial360, 2, true, 0.25f, 0.25f},
      {FillMethod::Radial360, 1, false, 0.5f, 0.5f},  {FillMethod::Radial360, 3, true, 0.75f, 0.75f},
      {FillMethod::Radial360, 2, false, 0.875f, 0.875f},
      // Out of range: clamped; NaN shows nothing.
      {FillMethod::Horizontal, 0, true, 1.7f, 1}, {FillMethod::Radial360, 0, true, 3, 1},
      {FillMethod::Radial360, 0, true, -0.5f, 0}, {FillMethod::Vertical, 0, true, nan, 0},
  };
  std::vector<Vec2> poly;
  for (const Case& c : cases) {
    FillPolygon(sq, c.method, c.origin, c.clockwise, c.amount, poly);
    EXPECT_NEAR(Area(poly), c.share * 200 * 200, 1.0f) << int(c.method) << " origin " << c.origin << " amount " << c.amount;
    for (const Vec2& v : poly) {
      EXPECT_GE(v.x, sq.x - 1e-3f);
      EXPECT_LE(v.x, sq.x + sq.width + 1e-3f);
      EXPECT_GE(v.y, sq.y - 1e-3f);
      EXPECT_LE(v.y, sq.y + sq.height + 1e-3f);
    }
  }
  // Where the fill starts: a quarter from the top going clockwise covers the top-right quadrant.
  FillPolygon(sq, FillMethod::Radial360, 2, true, 0.25f, poly);
  for (const Vec2& v : poly) {
    EXPECT_GE(v.x, 200 - 1e-3f);
    EXPECT_LE(v.y, 200 + 1e-3f);
  }
  // Horizontal from the right keeps the right edge.
  FillPolygon(sq, FillMethod::Horizontal, 1, true, 0.5f, poly);
  // Starts far to the right so that an empty polygon fails the check. Half of the 200 px kept at
  // the right puts the left edge at 100 + 100 = 200.
  float minX = 1e9f;
  for (const Vec2& v : poly) minX = std::min(minX, v.x);
  EXPECT_NEAR(minX, 200, 1e-3);
}

// There are two ways in: SetFillAmount stores a value already brought into 0 to 1, while a direct
// write to the field is brought into range by EffectiveFill when it is read. NaN becomes 0 on
// both.
TEST(UIFill, FillAmountIsClamped) {
  Image img;
  img.SetFillAmount(1.5f);
  EXPECT_EQ(img.fillAmount, 1);
  img.SetFillAmount(-2);
  EXPECT_EQ(img.fillAmount, 0);
  img.SetFillAmount(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(img.fillAmount, 0);
  img.fillAmount = 7;  // written directly: clamped where it is used
  EXPECT_EQ(img.EffectiveFill(), 1);
  img.fillAmount = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(img.EffectiveFill(), 0);
}

// ------------------------------------------------------------------ scroll view

class ScrollTest : public UITest {
 protected:
  // A 400 x 300 viewport at (200, 200) with 1000 px of content, pinned at its top.
  void Build(ScrollMovement movement) {
    // The content is anchored to both ends of the view's top edge, so a size of {0, 1000} means
    // the view's own width and 1000 px of height. Inertia is off so that no leftover speed carries
    // the content on after a release.
    canvas = MakeCanvas();
    auto* view = Box(canvas, "List", 200, 200, 400, 300);
    view->AddComponent<Image>();
    view->AddComponent<RectMask>();
    scroll = view->AddComponent<ScrollRect>();
    auto* contentGo = GameObject::Create("Content", &view->transform);
    content = Place(contentGo, {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 1000});
    rowButton = MakeButton(contentGo, "Row", 0, 50, 400, 100, &rowClicks);
    scroll->content = content->ref<UIRect>();
    scroll->horizontal = false;
    scroll->movementType = movement;
    scroll->inertia = false;
    Frame();
  }
  // Moves in five equal steps with a frame after each: from y 450 to 250 the pointer passes 410,
  // 370, 330, 290 and 250. With release set to false it stays down, and the caller has to push the
  // Up event.
  void Drag(Vec2 from, Vec2 to, bool release = true) {
    Push(T::Down, from);
    Frame();
    for (int i = 1; i <= 5; ++i) {
      Push(T::Move, from + (to - from) * (i / 5.f));
      Frame();
    }
    if (release) {
      Push(T::Up, to);
      Frame();
    }
  }
  // Screen y of the content's top edge, 200 at rest. The layout comes first because
  // SetNormalizedPosition may have moved the content with no frame run since.
  float Top() {
    UISystem::Get().Layout();
    return content->canvasRect().y;
  }
  GameObject* canvas = nullptr;
  ScrollRect* scroll = nullptr;
  UIRect* content = nullptr;
  Button* rowButton = nullptr;
  int rowClicks = 0;
};

// With 1000 px of content in a 300 px view the travel is 700 px, so the top lies between 200 and
// -500. The normalised position is 1 at the start and 0 at the end; 0.5 puts the top at 200 - 350
// = -150.
TEST_F(ScrollTest, ClampedStaysInsideTheViewport) {
  Build(ScrollMovement::Clamped);
  EXPECT_NEAR(Top(), 200, 1e-3);
  Drag({400, 450}, {400, 250});  // up by 200
  EXPECT_NEAR(Top(), 0, 1e-3);
  Drag({400, 450}, {400, -1500});  // far past the end
  EXPECT_NEAR(Top(), 200 + 300 - 1000, 1e-3) << "the bottom of the content rests on the viewport's bottom";
  EXPECT_NEAR(scroll->normalizedPosition().y, 0, 1e-4);
  Drag({400, 250}, {400, 2000});  // far past the start
  EXPECT_NEAR(Top(), 200, 1e-3);
  EXPECT_NEAR(scroll->normalizedPosition().y, 1, 1e-4);
  EXPECT_NEAR(content->anchoredPosition.x, 0, 1e-6) << "a vertical list never moves sideways";

  scroll->SetNormalizedPosition({0, 0.5f});
  EXPECT_NEAR(Top(), 200 - 350, 1e-3);
  EXPECT_NEAR(scroll->normalizedPosition().y, 0.5f, 1e-4);
}

TEST_F(ScrollTest, ElasticOverscrollsWhileHeldAndSpringsBack) {
  Build(ScrollMovement::Elastic);
  Drag({400, 250}, {400, 450}, false);  // pull down past the top by 200, still held
  // How far the top hangs below its resting place while the pointer is down. The bounds leave the
  // strength of the band open: more than 10 px, less than the full pull.
  float held = Top() - 200;
  EXPECT_GT(held, 10);
  EXPECT_LT(held, 200) << "the rubber band gives less than the pull";
  Push(T::Up, {400, 450});
  Frame();
  Frames(90);
  EXPECT_NEAR(Top(), 200, 0.5f);
}

TEST_F(ScrollTest, DragOnAButtonScrollsInsteadOfClicking) {
  Build(ScrollMovement::Clamped);
  scroll->SetNormalizedPosition({0, 1});
  // The row spans y 250..350 on screen; a short press clicks it.
  Tap({400, 300});
  EXPECT_EQ(rowClicks, 1);
  // A press that moves more than the threshold scrolls and cancels the click.
  Drag({400, 340}, {400, 260});
  EXPECT_EQ(rowClicks, 1);
  // All 80 px of the drag count, including the part before the threshold was passed: 200 - 80 =
  // 120.
  EXPECT_NEAR(Top(), 120, 1e-3);
  EXPECT_FALSE(rowButton->isPressed());
}

TEST_F(ScrollTest, ContentSmallerThanTheViewStaysPut) {
  Build(ScrollMovement::Clamped);
  // 120 px of content in a 300 px view leaves nothing to scroll. The drag begins at y 450, below
  // the content but still inside the view, which ends at 500.
  content->sizeDelta = {0, 120};
  Drag({400, 450}, {400, 250});
  EXPECT_NEAR(Top(), 200, 1e-3);
}

// ------------------------------------------------------------------ joystick

TEST_F(UITest, JoystickAxisFollowsTheDragAndTheScript) {
  auto* canvas = MakeCanvas();
  auto* base = Box(canvas, "Stick", 100, 600, 300, 300);  // centre (250, 750), radius 150
  base->AddComponent<Image>();
  auto* stick = base->AddComponent<Joystick>();
  auto* knob = GameObject::Create("Knob", &base->transform);
  auto* knobRect = Place(knob, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
  stick->handle = knobRect->ref<UIRect>();
  Frame();

  EXPECT_EQ(stick->Horizontal(), 0);
  // The axis is the offset from the centre divided by the radius: (325 - 250) / 150 = 0.5, with
  // the knob 75 px out.
  Push(T::Down, {325, 750});  // half way right
  Frame();
  EXPECT_NEAR(stick->Horizontal(), 0.5f, 1e-4);
  EXPECT_NEAR(knobRect->anchoredPosition.x, 75, 1e-3);
  Push(T::Move, {900, 750});  // far past the rim
  Frame();
  EXPECT_NEAR(stick->Horizontal(), 1, 1e-4);
  Push(T::Move, {250, 750 - 150});  // straight up
  Frame();
  EXPECT_NEAR(stick->Horizontal(), 0, 1e-4);
  EXPECT_NEAR(stick->Vertical(), 1, 1e-4);
  // The offset (-150, 150) is 1.41 radii long and is shortened to length 1 with its direction
  // kept, giving -0.707 on both axes. Limiting each axis by itself would give -1 and -1.
  Push(T::Move, {100, 900});  // down-left: on the unit circle
  Frame();
  EXPECT_NEAR(stick->Horizontal(), -std::sqrt(0.5f), 1e-4);
  EXPECT_NEAR(stick->Vertical(), -std::sqrt(0.5f), 1e-4);
  Push(T::Up, {100, 900});
  Frame();
  EXPECT_EQ(stick->Horizontal(), 0);
  EXPECT_NEAR(knobRect->anchoredPosition.x, 0, 1e-6);

  stick->axisOptions = JoystickAxis::Horizontal;
  stick->deadZone = 0.2f;
  // Sideways this is (270 - 250) / 150 = 0.13, below the dead zone of 0.2. The vertical offset is
  // a full radius but is dropped by the horizontal setting.
  Push(T::Down, {270, 600});  // mostly up: only the sideways part counts, inside the dead zone
  Frame();
  EXPECT_EQ(stick->Horizontal(), 0);
  EXPECT_EQ(stick->Vertical(), 0);
  Push(T::Up, {270, 600});
  Frame();

  // The script's joystick command holds the axis through the automation hook.
  ASSERT_TRUE(Automation::joystickDriver());
  // The value comes through unscaled although the dead zone is still set, and the knob follows to
  // -0.6 * 150 = -90. The calls further down show their result without a frame in between.
  Automation::joystickDriver()(true, -0.6f);
  Frame();
  EXPECT_NEAR(stick->Horizontal(), -0.6f, 1e-6);
  EXPECT_NEAR(knobRect->anchoredPosition.x, -90, 1e-3);
  Automation::joystickDriver()(true, 4);
  EXPECT_EQ(stick->Horizontal(), 1);
  Automation::joystickDriver()(false, 0);
  EXPECT_EQ(stick->Horizontal(), 0);
}

// ------------------------------------------------------------------ switch and press look

TEST_F(UITest, ToggleFlipsItsLookAndReports) {
  auto* canvas = MakeCanvas();
  auto* go = Box(canvas, "Sound", 100, 100, 200, 100);
  auto* img = go->AddComponent<Image>();
  auto* onLook = GameObject::Create("On", &go->transform);
  auto* offLook = GameObject::Create("Off", &go->transform);
  auto* tog = go->AddComponent<Toggle>();
  tog->onSprite = "ui/switch_on";
  tog->offSprite = "ui/switch_off";
  tog->onLook = onLook->ref();
  tog->offLook = offLook->ref();
  std::vector<bool> seen;
  tog->onValueChanged.AddListener([&](bool v) { seen.push_back(v); });
  // With false as the second argument this call leaves nothing in seen, which ends up holding just
  // the two taps. The looks change at once, before a frame has run.
  tog->SetIsOn(true, false);
  EXPECT_TRUE(onLook->activeSelf());
  EXPECT_FALSE(offLook->activeSelf());
  Frame();
  Tap({200, 150});
  EXPECT_FALSE(tog->isOn);
  EXPECT_EQ(img->sprite, "ui/switch_off");
  EXPECT_FALSE(onLook->activeSelf());
  EXPECT_TRUE(offLook->activeSelf());
  Tap({200, 150});
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
  tog->SetIsOn(true);  // no change: no report
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(UITest, PressedButtonShrinksAndPopsBack) {
  auto* canvas = MakeCanvas();
  int clicks = 0;
  auto* b = MakeButton(canvas, "Play", 760, 400, 400, 200, &clicks);
  auto* img = b->GetComponent<Image>();
  Frame();
  Push(T::Down, {960, 500});
  Frames(10);
  EXPECT_NEAR(b->visualScale(), b->pressedScale, 1e-4);
  UISystem::Get().Layout();
  EXPECT_NEAR(img->canvasRect().width, 400 * b->pressedScale, 1e-2) << "the press look scales the widget";
  EXPECT_NEAR(Centre(img->canvasRect()).x, 960, 1e-2) << "about its centre, whatever its pivot";
  EXPECT_NEAR(Centre(img->canvasRect()).y, 500, 1e-2);
  EXPECT_EQ(img->tint().r, b->pressedColor.r);
  Push(T::Up, {960, 500});
  Frame();
  float peak = 0;
  // The pop past full size is over by the last frame, so each frame is sampled and the largest
  // scale kept.
  for (int i = 0; i < 30; ++i) {
    Frame();
    peak = std::max(peak, b->visualScale());
  }
  EXPECT_GT(peak, 1.0f) << "the release pops past full size";
  EXPECT_NEAR(b->visualScale(), 1, 1e-6);
  EXPECT_EQ(clicks, 1);

  // Paused game: the look still animates on real time.
  Time::timeScale = 0;
  Push(T::Down, {960, 500});
  Frames(10);
  EXPECT_NEAR(b->visualScale(), b->pressedScale, 1e-4);
  Push(T::Up, {960, 500});
  Frames(30);
  EXPECT_EQ(clicks, 2);
  // The time scale is static and would hold back game time for whatever runs next, so it is put
  // back.
  Time::timeScale = 1;

  b->interactable = false;
  Frame();
  EXPECT_EQ(img->tint().r, b->disabledColor.r);
}

// ------------------------------------------------------------------ content

TEST_F(UITest, ContentWiresCallsAndRejectsBadOnes) {
  // Targets are paths from the button's own object: ../Panel goes up to C and down to its child.
  // Gauge is listed after Close, so a call may name an object that comes later in the content.
  // Gauge has raycastTarget off so that it cannot take the tap meant for the button.
  const char* good = R"({"name": "C", "components": [{"type": "Canvas"}], "children": [
      {"name": "Panel", "active": true},
      {"name": "Close", "components": [
         {"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "sizeDelta": [200, 160]},
         {"type": "Image", "sprite": "ui/button", "imageType": "Sliced", "color": "#ff9f1c"},
         {"type": "Button", "onClick": [{"target": "../Panel", "operation": "SetActive", "argument": false},
                                        {"target": "../Gauge", "component": "Image", "operation": "SetFillAmount",
                                         "argument": 0.25}]}]},
      {"name": "Gauge", "components": [{"type": "Image", "imageType": "Filled", "fillMethod": "Radial360",
                                         "raycastTarget": false}]}]})";
  GameObject* root = Content::Build(Json::parse(good), "good.json", nullptr);
  ASSERT_TRUE(root);
  Frame();
  Tap({100, 80});
  EXPECT_FALSE(root->transform.Find("Panel")->gameObject()->activeSelf());
  EXPECT_NEAR(root->transform.Find("Gauge")->gameObject()->GetComponent<Image>()->fillAmount, 0.25f, 1e-6);

  // Splices the text in as the onClick value and returns the message of the ContentError thrown by
  // the build. If nothing is thrown the result is empty, and the searches below fail, so a bad
  // call that gets accepted is noticed.
  auto errorOf = [](const std::string& calls) {
    std::string text = R"({"name": "C", "components": [{"type": "Canvas"}], "children": [
        {"name": "Gauge", "components": [{"type": "Image"}]},
        {"name": "B", "components": [{"type": "Button", "onClick": )" + calls + "}]}]}";
    try {
      Content::Build(Json::parse(text), "bad.json", nullptr);
    } catch (const ContentError& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  // One mistake at a time: unknown operation, target not found, target missing, unknown key, and
  // an object where a list belongs. In the first four the message has to contain the word at
  // fault.
  std::string e = errorOf(R"([{"target": "../Gauge", "operation": "Explode"}])");
  EXPECT_NE(e.find("bad.json"), std::string::npos) << e;
  EXPECT_NE(e.find("Explode"), std::string::npos) << e;
  e = errorOf(R"([{"target": "../Nowhere", "operation": "SetActive"}])");
  EXPECT_NE(e.find("Nowhere"), std::string::npos) << e;
  e = errorOf(R"([{"operation": "SetActive"}])");
  EXPECT_NE(e.find("target"), std::string::npos) << e;
  e = errorOf(R"([{"target": "../Gauge", "operation": "SetActive", "extra": 1}])");
  EXPECT_NE(e.find("extra"), std::string::npos) << e;
  e = errorOf(R"({"target": "../Gauge"})");
  EXPECT_FALSE(e.empty());
}

TEST_F(UITest, DemoCanvasBuildsAndWorks) {
  GameObject* demo = BuildUIDemo();
  ASSERT_TRUE(demo);
  Frame();
  // The resolver turns a widget's name or path into the point to tap, or into an empty optional
  // when the widget cannot be used.
  const auto& resolve = Automation::tapResolver();
  for (const char* w : {"PlayButton", "Panel/Switch", "Level1", "Stick"}) EXPECT_TRUE(resolve(w)) << w;
  EXPECT_FALSE(resolve("Locked")) << "the locked button is not interactable";
  std::optional<Vec2> play = resolve("PlayButton");
  ASSERT_TRUE(play);
  Tap(*play);
  Tap(*resolve("Level1"));
  Frame();
  EXPECT_EQ(demo->transform.Find("PlayButton/Badge/Count")->gameObject()->GetComponent<Text>()->text, "2");
  Tap(*resolve("Panel/Switch"));
  EXPECT_EQ(demo->transform.Find("Panel/SwitchLabel")->gameObject()->GetComponent<Text>()->text, "Sound OFF");
  // Primary buttons are big enough for a thumb.
  UISystem::Get().Layout();
  EXPECT_GE(demo->transform.Find("PlayButton")->gameObject()->GetComponent<UIRect>()->canvasRect().height, 160);
}

// Panels pop in through animation clips: scale, group alpha, image colour, fill and position.
TEST_F(UITest, AnimationClipsDriveWidgets) {
  auto* canvas = MakeCanvas();
  auto* panel = Box(canvas, "Panel", 100, 100, 400, 200);
  panel->SetActive(false);  // as content builds: fields first, then activation
  auto* rect = panel->GetComponent<UIRect>();
  auto* group = panel->AddComponent<CanvasGroup>();
  auto* img = panel->AddComponent<Image>();
  auto* gauge = GameObject::Create("Gauge", &panel->transform)->AddComponent<Image>();
  auto* anim = panel->AddComponent<Animator>();
  anim->controller.asset = AnimatorController::Parse(R"({
    "clips": {"Pop": {"length": 1, "curves": [
      {"path": "", "property": "scale", "keys": [[0, 0.5], [1, 1]]},
      {"path": "", "property": "float.alpha", "keys": [[0, 0], [1, 1]]},
      {"path": "", "property": "float.anchoredPosition.x", "keys": [[0, 100], [1, 300]]},
      {"path": "", "property": "color.a", "keys": [[0, 1], [1, 0.5]]},
      {"path": "Gauge", "property": "float.fillAmount", "keys": [[0, 0], [1, 1]]}]}},
    "layers": [{"states": [{"name": "Show", "clip": "Pop"}]}]})",
                                                     "pop.controller.json");
  panel->SetActive(true);
  // Half a second into a one-second clip puts each curve midway between its two keys: scale 0.75,
  // alpha 0.5, x 200, colour alpha 0.75 and fill 0.5.
  anim->Update(0.5f);
  EXPECT_NEAR(group->alpha, 0.5f, 1e-5f);
  EXPECT_NEAR(img->color.a, 0.75f, 1e-5f);
  EXPECT_NEAR(gauge->fillAmount, 0.5f, 1e-5f);
  EXPECT_NEAR(rect->anchoredPosition.x, 200, 1e-3f);
  UISystem::Get().Layout();
  // The scale works about the top-left corner here: x and y stay at 200 and 100 while 400 x 200
  // shrinks to 300 x 150.
  ExpectRect(rect->canvasRect(), 200, 100, 400 * 0.75f, 200 * 0.75f, "the layout follows the clip");
}
