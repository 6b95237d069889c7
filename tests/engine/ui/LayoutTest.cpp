/*
 * Checks where UI rectangles land, comparing them with positions worked out by hand in canvas
 * units, with the origin at the top left and y growing downwards. Apart from one direct call of
 * the anchor arithmetic, each test builds a small object tree, runs Layout and then reads back
 * rectangles, pivots or the node list. A change made after a layout is followed by another Layout
 * before its effect is read.
 */
#include "UiFixture.h"

#include "engine/render/Camera.h"

using namespace engine;

namespace {

// One row sets a UIRect's inputs and the rectangle they must give. Per axis, the size is the
// anchor span times the parent size plus the size field, and the pivot sits at its fraction of the
// span plus pos. For "top bar", the width is 1920 - 100 = 1820, the pivot is at x 960, and the
// left edge is 960 - 0.5 * 1820 = 50. The "negative size" row expects x 960, not 985, so the width
// is clamped to 0 before the pivot share is subtracted.
struct AnchorCase {
  const char* what;
  Vec2 amin, amax, pivot, pos, size;
  Rect expected;
};

// Every case is laid out directly under a full-canvas parent (1920 x 1080).
const AnchorCase kCases[] = {
    {"stretch", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0, 1920, 1080}},
    {"stretch with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -20}, {20, 10, 1880, 1060}},
    {"stretch, offset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {15, -5}, {-40, -20}, {35, 5, 1880, 1060}},
    {"top-left corner", {0, 0}, {0, 0}, {0, 0}, {30, 40}, {200, 100}, {30, 40, 200, 100}},
    {"bottom-right corner", {1, 1}, {1, 1}, {1, 1}, {-30, -40}, {200, 100}, {1690, 940, 200, 100}},
    {"top-right corner, centre pivot", {1, 0}, {1, 0}, {0.5f, 0.5f}, {-100, 60}, {200, 120}, {1720, 0, 200, 120}},
    {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 200}, {810, 440, 300, 200}},
    {"centre anchor, pivot right-top", {0.5f, 0.5f}, {0.5f, 0.5f}, {1, 0}, {10, 20}, {100, 50}, {870, 560, 100, 50}},
    {"top bar", {0, 0}, {1, 0}, {0.5f, 0}, {0, 20}, {-100, 80}, {50, 20, 1820, 80}},
    {"left column", {0, 0}, {0, 1}, {0, 0.5f}, {40, 0}, {300, -200}, {40, 100, 300, 880}},
    {"quarter span", {0.25f, 0.5f}, {0.75f, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {480, 540, 960, 540}},
    {"negative size clamps to empty", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {-50, 10}, {960, 535, 0, 10}},
};

}  // namespace

TEST_F(UITest, AnchorTableAtReferenceSize) {
  for (const AnchorCase& c : kCases) {
    // A UIRect with no object is enough here, because Compute takes the parent rectangle as its
    // argument.
    UIRect r;
    r.anchorMin = c.amin;
    r.anchorMax = c.amax;
    r.pivot = c.pivot;
    r.anchoredPosition = c.pos;
    r.sizeDelta = c.size;
    Rect got = r.Compute({0, 0, 1920, 1080});
    ExpectRect(got, c.expected.x, c.expected.y, c.expected.width, c.expected.height, c.what);
  }
  // The same through the system: a canvas lays its children out over the whole reference canvas.
  auto* canvas = MakeCanvas();
  std::vector<UIRect*> rects;
  // Rectangles are collected in table order, so index i below pairs each one with its expected
  // row.
  for (const AnchorCase& c : kCases) {
    auto* go = GameObject::Create(c.what, &canvas->transform);
    rects.push_back(Place(go, c.amin, c.amax, c.pivot, c.pos, c.size));
  }
  UISystem::Get().Layout();
  for (size_t i = 0; i < rects.size(); ++i) {
    const Rect& e = kCases[i].expected;
    ExpectRect(rects[i]->canvasRect(), e.x, e.y, e.width, e.height, kCases[i].what);
  }
}

TEST_F(UITest, NestingScaleAndInactiveObjects) {
  auto* canvas = MakeCanvas();
  // A panel at (100, 100) 400 x 200, pivot at its top-left, drawn at half size.
  auto* panel = Box(canvas, "Panel", 100, 100, 400, 200);
  panel->transform.SetLocalScale({0.5f, 0.5f, 1});
  auto* fill = GameObject::Create("Fill", &panel->transform);  // no UIRect: fills its parent
  auto* fillImage = fill->AddComponent<Image>();
  auto* mid = GameObject::Create("Mid", &panel->transform);
  Place(mid, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50});
  auto* corner = GameObject::Create("Corner", &panel->transform);
  Place(corner, {1, 1}, {1, 1}, {1, 1}, {0, 0}, {40, 40});
  auto* hidden = GameObject::Create("Hidden", &panel->transform);
  auto* hiddenRect = Place(hidden, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  hidden->SetActive(false);

  UISystem::Get().Layout();
  ExpectRect(panel->GetComponent<UIRect>()->canvasRect(), 100, 100, 200, 100, "scaled about its pivot");
  ExpectRect(fillImage->canvasRect(), 100, 100, 200, 100, "fills the scaled parent");
  // The panel covers 100..300 by 100..200 once halved, so its centre is (200, 150), and the 100 x
  // 50 child becomes 50 x 25 around it: 200 - 25 = 175 and 150 - 12.5 = 137.5.
  ExpectRect(mid->GetComponent<UIRect>()->canvasRect(), 175, 137.5f, 50, 25, "centred child shrinks with it");
  ExpectRect(corner->GetComponent<UIRect>()->canvasRect(), 280, 180, 20, 20, "corner child");
  EXPECT_FALSE(hiddenRect->laidOut());
  EXPECT_TRUE(fillImage->laidOut());

  // Moving a pivot onto a canvas point accounts for the parent's scale.
  mid->GetComponent<UIRect>()->SetCanvasPosition({300, 150});
  UISystem::Get().Layout();
  EXPECT_NEAR(mid->GetComponent<UIRect>()->canvasPivot().x, 300, 1e-3);
  EXPECT_NEAR(mid->GetComponent<UIRect>()->canvasPivot().y, 150, 1e-3);

  // Draw order is hierarchy order: parent, then children in sibling order.
  const auto& nodes = UISystem::Get().nodes();
  std::vector<std::string> order;
  for (const UINode& n : nodes) order.push_back(n.go->name);
  // Hidden is missing from the list because inactive objects get no node.
  EXPECT_EQ(order, (std::vector<std::string>{"Canvas", "Panel", "Fill", "Mid", "Corner"}));
}

TEST_F(UITest, CanvasesSortByOrderThenCreation) {
  auto* top = MakeCanvas("Top", 5);
  auto* a = MakeCanvas("A", 0);
  auto* b = MakeCanvas("B", 0);
  auto* inner = MakeCanvas("Inner", 99);  // nested: part of A's screen, not a screen of its own
  inner->transform.SetParent(&a->transform);
  UISystem::Get().Layout();
  std::vector<std::string> roots;
  // A negative parent index marks a root node, so Inner, now under A, is left out despite its
  // order of 99.
  for (const UINode& n : UISystem::Get().nodes())
    if (n.parent < 0) roots.push_back(n.go->name);
  // A and B tie at 0 and keep their creation order, while Top comes last through its order of 5
  // although it was made first.
  EXPECT_EQ(roots, (std::vector<std::string>{"A", "B", "Top"}));
  (void)top;
  (void)b;
}

TEST_F(UITest, WorldAnchorFollowsTheCamerasView) {
  auto* camGo = GameObject::Create("Camera");
  camGo->tag = "MainCamera";
  auto* cam = camGo->AddComponent<Camera>();
  cam->orthographicSize = 5;  // 1080 canvas pixels show 10 units: 108 px per unit
  auto* canvas = MakeCanvas();
  auto* button = GameObject::Create("SkinButton", &canvas->transform);
  auto* rect = Place(button, {0, 0}, {0, 0}, {0.5f, 1}, {300, 300}, {200, 100});  // pivot at its bottom
  auto* label = GameObject::Create("Label", &button->transform);
  auto* labelRect = Place(label, {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 40});
  auto* anchor = button->AddComponent<WorldAnchor>();
  button->transform.SetPosition({2, 1, 0});
  UISystem::Get().Layout();
  // With the camera at the origin, world (2, 1) is 216 right of and 108 above the canvas centre:
  // (960 + 216, 540 - 108) = (1176, 432). The bottom-centre pivot then puts the corner 100 further
  // left and 100 higher. The anchored position (300, 300) plays no part while the anchor is
  // enabled.
  ExpectRect(rect->canvasRect(), 1176 - 100, 432 - 100, 200, 100, "pivot on the world point");
  ExpectRect(labelRect->canvasRect(), 1076, 332, 200, 40, "children come along");

  camGo->transform.SetPosition({2, 1, -10});  // the camera looks straight at it
  // The offset is in canvas pixels, so -20 lifts the pivot from the centre's y of 540 to 520.
  anchor->offset = {0, -20};
  UISystem::Get().Layout();
  EXPECT_NEAR(rect->canvasPivot().x, 960, 1e-3);
  EXPECT_NEAR(rect->canvasPivot().y, 520, 1e-3);

  anchor->SetEnabled(false);
  UISystem::Get().Layout();
  EXPECT_NEAR(rect->canvasPivot().x, 300, 1e-3) << "switched off: back to its anchored place";
}
