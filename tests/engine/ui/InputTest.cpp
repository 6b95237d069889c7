#include "UiFixture.h"

#include "engine/automation/Automation.h"
#include "engine/automation/Script.h"

using namespace engine;
using T = PointerEvent::Type;

// Two overlapping buttons: Under, then Over (a later sibling, so drawn on top).
class HitTest : public UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    canvas = MakeCanvas();
    under = MakeButton(canvas, "Under", 100, 100, 400, 200, &underClicks);
    over = MakeButton(canvas, "Over", 300, 150, 400, 200, &overClicks);
    UISystem::Get().Layout();
  }
  UIBehaviour* At(Vec2 p) {
    UISystem::Get().Layout();
    return UISystem::Get().PressTargetAt(p);
  }
  GameObject* canvas = nullptr;
  Button *under = nullptr, *over = nullptr;
  int underClicks = 0, overClicks = 0;
  const Vec2 shared{400, 250};  // inside both
};

TEST_F(HitTest, TopmostWinsAndSkipsWhatCannotTakeIt) {
  EXPECT_EQ(At(shared), over);
  EXPECT_EQ(At({150, 120}), under);  // only Under there
  EXPECT_EQ(At({50, 50}), nullptr);

  over->gameObject()->SetActive(false);
  EXPECT_EQ(At(shared), under) << "inactive objects are skipped";
  over->gameObject()->SetActive(true);

  over->GetComponent<Image>()->raycastTarget = false;
  EXPECT_EQ(At(shared), under) << "a graphic that is not a raycast target lets presses through";
  over->GetComponent<Image>()->raycastTarget = true;

  over->GetComponent<Image>()->SetEnabled(false);
  EXPECT_EQ(At(shared), under) << "a switched-off image is not hit";
  over->GetComponent<Image>()->SetEnabled(true);

  auto* group = over->gameObject()->AddComponent<CanvasGroup>();
  group->blocksRaycasts = false;
  EXPECT_EQ(At(shared), under) << "a group that does not block lets presses through";
  group->blocksRaycasts = true;
  group->interactable = false;
  EXPECT_EQ(At(shared), nullptr) << "non-interactable through its group: takes no press, still covers";
  group->interactable = true;

  over->interactable = false;
  EXPECT_EQ(At(shared), nullptr) << "a non-interactable button takes no press and still covers what is under it";
  EXPECT_TRUE(UISystem::Get().IsPointerOverUI(shared));

  // A canvas with a higher sorting order is on top even though it was made first... and later.
  auto* high = MakeCanvas("High", 3);
  int highClicks = 0;
  auto* front = MakeButton(high, "Front", 350, 200, 100, 100, &highClicks);
  EXPECT_EQ(At({400, 250}), front);
  high->GetComponent<Canvas>()->sortingOrder = -1;
  over->interactable = true;
  EXPECT_EQ(At({400, 250}), over);
}

TEST_F(HitTest, MaskClipsInput) {
  auto* view = Box(canvas, "View", 1000, 100, 200, 200);
  view->AddComponent<RectMask>();
  int clicks = 0;
  auto* inside = MakeButton(view, "Row", 0, 150, 200, 200, &clicks);  // half below the view
  EXPECT_EQ(At({1100, 280}), inside);
  EXPECT_EQ(At({1100, 320}), nullptr) << "the part outside the mask is not there";
}

TEST_F(HitTest, ClickNeedsPressAndReleaseOverTheSameWidget) {
  Tap(shared);
  EXPECT_EQ(overClicks, 1);
  EXPECT_EQ(underClicks, 0);

  // Released elsewhere: no click.
  Push(T::Down, shared);
  Frame();
  EXPECT_TRUE(over->isPressed());
  Push(T::Up, {1500, 900});
  Frame();
  EXPECT_EQ(overClicks, 1);

  // Pressed on one, released on the other: neither.
  Push(T::Down, {150, 120});
  Frame();
  Push(T::Up, shared);
  Frame();
  EXPECT_EQ(underClicks, 0);
  EXPECT_EQ(overClicks, 1);

  // Slid off and back before the release: still a click; the pressed look follows the pointer.
  Push(T::Down, shared);
  Frame();
  Push(T::Move, {1500, 900});
  Frame();
  EXPECT_FALSE(over->isPressed());
  Push(T::Move, shared);
  Frame();
  EXPECT_TRUE(over->isPressed());
  Push(T::Up, shared);
  Frame();
  EXPECT_EQ(overClicks, 2);

  // Press and release in one frame (a fast tap) counts as well.
  Push(T::Down, shared);
  Push(T::Up, shared);
  Frame();
  EXPECT_EQ(overClicks, 3);

  // Made non-interactable while held: no click.
  Push(T::Down, shared);
  Frame();
  over->interactable = false;
  Push(T::Up, shared);
  Frame();
  EXPECT_EQ(overClicks, 3);
}

TEST_F(HitTest, ConsumedAndOverUI) {
  Push(T::Down, shared);
  Frame();
  EXPECT_TRUE(UI::ConsumedThisFrame());
  EXPECT_TRUE(UI::IsPointerOverUI());
  Push(T::Up, shared);
  Frame();
  EXPECT_TRUE(UI::ConsumedThisFrame()) << "the release of a UI press belongs to the UI";
  Frame();
  EXPECT_FALSE(UI::ConsumedThisFrame());

  Push(T::Down, {1500, 900});
  Frame();
  EXPECT_FALSE(UI::ConsumedThisFrame()) << "a press on the world is the game's";
  EXPECT_FALSE(UI::IsPointerOverUI());
  Push(T::Up, {1500, 900});
  Frame();
  EXPECT_FALSE(UI::ConsumedThisFrame());

  // Two fingers in one frame: one on a button, one on the world.
  Push(T::Down, shared, 1);
  Push(T::Down, {1500, 900}, 2);
  Frame();
  EXPECT_TRUE(UI::ConsumedThisFrame(1));
  EXPECT_FALSE(UI::ConsumedThisFrame(2));
}

TEST_F(HitTest, ListenersAndContentCallsRunInOrder) {
  std::vector<int> seen;
  int id = over->onClick.AddListener([&] { seen.push_back(1); });
  over->onClick.AddListener([&] {
    seen.push_back(2);
    over->onClick.RemoveAllListeners();  // removing while the click runs is safe
  });
  Tap(shared);
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
  EXPECT_EQ(overClicks, 1);
  Tap(shared);
  EXPECT_EQ(seen.size(), 2u) << "all listeners were removed";
  EXPECT_EQ(overClicks, 1);
  over->onClick.RemoveListener(id);  // unknown by now: harmless
}

TEST_F(HitTest, TapResolverFindsAReachablePointAndInputClicksIt) {
  ASSERT_TRUE(Automation::tapResolver());
  const auto& resolve = Automation::tapResolver();

  std::optional<Vec2> p = resolve("Canvas/Over");
  ASSERT_TRUE(p);
  EXPECT_EQ(At(*p), over);
  // Under's centre is covered by Over: the resolver finds a part of Under that is not.
  std::optional<Vec2> q = resolve("Under");
  ASSERT_TRUE(q);
  EXPECT_EQ(At(*q), under);
  Tap(*q);
  EXPECT_EQ(underClicks, 1);

  EXPECT_FALSE(resolve("nder")) << "names match whole segments";
  EXPECT_FALSE(resolve("Other/Under"));
  EXPECT_FALSE(resolve("Missing"));
  over->interactable = false;
  EXPECT_FALSE(resolve("Over"));
  over->interactable = true;
  over->gameObject()->SetActive(false);
  EXPECT_FALSE(resolve("Over"));
  over->gameObject()->SetActive(true);
  // Fully covered by a panel: nothing reachable.
  auto* cover = Box(canvas, "Cover", 0, 0, 1920, 1080);
  cover->AddComponent<Image>();
  EXPECT_FALSE(resolve("Over"));
  cover->SetActive(false);
  // Off the canvas: not visible.
  over->GetComponent<UIRect>()->anchoredPosition = {2500, 150};
  EXPECT_FALSE(resolve("Over"));
}

TEST_F(HitTest, ScriptTapGoesThroughInput) {
  // Exactly what the automation script does: the runner resolves the path, pushes a press this
  // frame and the release the next.
  ScriptRunner runner(ParseScript("tap Canvas/Under\ntap Over\n"));
  Engine::Get().AddSystem(&runner);
  for (int i = 0; i < 8 && !runner.finished(); ++i) Frame();
  Engine::Get().RemoveSystem(&runner);
  EXPECT_TRUE(runner.finished());
  EXPECT_EQ(underClicks, 1);
  EXPECT_EQ(overClicks, 1);
  Engine::Get().Reset();  // the runner asked the engine to quit; start clean for TearDown
}

TEST_F(HitTest, ScriptTapIfWaitsForAShownWidgetAndSkipsAMissingOne) {
  // A popup whose close control shows at once but takes a tap only later (an advert's countdown).
  int closeClicks = 0;
  auto* popup = MakeCanvas("Popup", 10);
  auto* closeBtn = MakeButton(popup, "btnClose", 1500, 100, 200, 100, &closeClicks);
  closeBtn->onClick.AddListener([popup] { popup->SetActive(false); });
  closeBtn->SetInteractable(false);
  ScriptRunner runner(ParseScript(
      "tap-if Nowhere/btnClose\n"  // nothing of that name: goes on in the same frame
      "if-shown Nowhere\ntap Nowhere\nend\n"  // a block for something not shown is skipped
      "if-shown btnClose\ntap-if btnClose\nend\n"
      "tap-if btnClose\n"  // gone now: nothing
      "tap Over\n"));
  Engine::Get().AddSystem(&runner);
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(closeClicks, 0) << "the close control cannot take a tap yet: the script waits";
  EXPECT_EQ(overClicks, 0);
  EXPECT_FALSE(runner.finished());
  closeBtn->SetInteractable(true);
  for (int i = 0; i < 8 && !runner.finished(); ++i) Frame();
  Engine::Get().RemoveSystem(&runner);
  EXPECT_TRUE(runner.finished());
  EXPECT_EQ(closeClicks, 1);
  EXPECT_EQ(overClicks, 1);
  EXPECT_EQ(Engine::Get().exitCode(), 0);
  Engine::Get().Reset();
}

TEST_F(HitTest, ShowingCountsWidgetsThatCannotTakeATapYet) {
  auto& ui = UISystem::Get();
  EXPECT_TRUE(ui.IsShowing("Over"));
  over->interactable = false;
  EXPECT_TRUE(ui.IsShowing("Over")) << "shown, though it takes no tap";
  EXPECT_FALSE(ui.TapPoint("Over"));
  over->gameObject()->SetActive(false);
  EXPECT_FALSE(ui.IsShowing("Over"));
  over->gameObject()->SetActive(true);
  over->gameObject()->AddComponent<CanvasGroup>()->alpha = 0;
  EXPECT_FALSE(ui.IsShowing("Over")) << "faded out";
  EXPECT_FALSE(ui.IsShowing("Missing"));
}

TEST_F(UITest, TwoFingersJoystickAndButtonTogether) {
  auto* canvas = MakeCanvas();
  auto* stickGo = Box(canvas, "Stick", 100, 700, 200, 200);
  stickGo->AddComponent<Image>();
  auto* stick = stickGo->AddComponent<Joystick>();
  int clicks = 0;
  MakeButton(canvas, "Fire", 1500, 700, 300, 200, &clicks);
  Frame();
  Push(T::Down, {200, 800}, 1);
  Push(T::Move, {300, 800}, 1);
  Frame();
  EXPECT_NEAR(stick->Horizontal(), 1, 1e-4);
  Tap({1650, 800}, 2);
  EXPECT_EQ(clicks, 1);
  EXPECT_NEAR(stick->Horizontal(), 1, 1e-4) << "the other finger keeps holding the stick";
  Push(T::Up, {300, 800}, 1);
  Frame();
  EXPECT_EQ(stick->Horizontal(), 0);
}
