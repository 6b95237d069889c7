// The layout is kept between frames and only redone where something changed. Each case below
// changes one thing the layout depends on; the kept layout must then equal a layout built from
// scratch (and differ from the one before, so that the case really tests something).
#include <functional>

#include "UiFixture.h"

using namespace engine;

namespace {

struct NodeShot {
  GameObject* go;
  int parent, end;
  Rect rect, local, clip;
  Vec2 scale, offset;
  bool clipped;
  float alpha;
  bool interactable, blocksRaycasts, raycastGraphic;
  Graphic* graphic;
  UIBehaviour *press, *drag;
  bool operator==(const NodeShot& o) const {
    auto same = [](const Rect& a, const Rect& b) {
      return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    };
    return go == o.go && parent == o.parent && end == o.end && same(rect, o.rect) && same(local, o.local) &&
           clipped == o.clipped && (!clipped || same(clip, o.clip)) && scale == o.scale && offset == o.offset &&
           alpha == o.alpha && interactable == o.interactable && blocksRaycasts == o.blocksRaycasts &&
           raycastGraphic == o.raycastGraphic && graphic == o.graphic && press == o.press && drag == o.drag;
  }
};

// The system's nodes and, per node, the rectangle every UI component on it was given.
struct Shot {
  std::vector<NodeShot> nodes;
  std::vector<Rect> componentRects;
  bool operator==(const Shot& o) const {
    if (!(nodes == o.nodes) || componentRects.size() != o.componentRects.size()) return false;
    for (size_t i = 0; i < componentRects.size(); ++i) {
      const Rect &a = componentRects[i], &b = o.componentRects[i];
      if (!(a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height)) return false;
    }
    return true;
  }
};

Shot Take() {
  Shot s;
  for (const UINode& n : UISystem::Get().nodes()) {
    s.nodes.push_back({n.go, n.parent, n.end, n.rect, n.local, n.clip, n.scale, n.offset, n.clipped, n.alpha,
                       n.interactable, n.blocksRaycasts, n.raycastGraphic, n.graphic, n.pressTarget, n.dragTarget});
    for (size_t i = 0; i < n.go->componentCount(); ++i)
      if (auto* ub = dynamic_cast<UIBehaviour*>(n.go->componentAt(i))) s.componentRects.push_back(ub->canvasRect());
  }
  return s;
}

class LayoutCache : public UITest {
 protected:
  // Two screens: a panel with a row of buttons (in a plain holder object without UI components)
  // and a masked list; an overlay canvas above with one box.
  void SetUp() override {
    UITest::SetUp();
    screen = MakeCanvas("Screen", 0);
    panel = Box(screen, "Panel", 100, 100, 800, 600);
    panel->AddComponent<Image>();
    group = panel->AddComponent<CanvasGroup>();
    holder = GameObject::Create("Holder", &panel->transform);
    for (int i = 0; i < 3; ++i) {
      buttons[i] = MakeButton(holder, "Button" + std::to_string(i), 20.f + 220.f * (float)i, 20, 200, 80, &clicks);
      auto* label = GameObject::Create("Label", &buttons[i]->transform());
      Place(label, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
      label->AddComponent<Text>()->text = "Go";
    }
    list = Box(screen, "List", 1000, 100, 400, 300);
    list->AddComponent<Image>();
    auto* content = Box(list, "Content", 0, -50, 400, 600);
    item = Box(content, "Item", 0, 0, 400, 100);
    item->AddComponent<Image>();
    overlay = MakeCanvas("Overlay", 5);
    top = Box(overlay, "Top", 0, 0, 300, 300);
    top->AddComponent<Image>();
    UISystem::Get().Layout();
  }

  GameObject *screen = nullptr, *panel = nullptr, *holder = nullptr, *list = nullptr, *item = nullptr;
  GameObject *overlay = nullptr, *top = nullptr;
  CanvasGroup* group = nullptr;
  Button* buttons[3] = {};
  int clicks = 0;
};

}  // namespace

TEST_F(LayoutCache, KeptLayoutFollowsEveryKindOfChange) {
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  auto rect = [](GameObject* go) { return go->GetComponent<UIRect>(); };
  const Change changes[] = {
      {"a parent's anchored position moves its children",
       [&] { rect(panel)->anchoredPosition += Vec2{30, -10}; }},
      {"a parent's size stretches a filling child", [&] { rect(buttons[1]->gameObject())->sizeDelta.x = 260; }},
      {"anchors and pivot", [&] {
         auto* r = rect(item);
         r->anchorMin = {0, 0.5f};
         r->anchorMax = {1, 0.5f};
         r->pivot = {0.5f, 0.5f};
       }},
      {"scale of a plain holder object", [&] { holder->transform.SetLocalScale({0.5f, 0.5f, 1}); }},
      {"a plain holder object switched off", [&] { holder->SetActive(false); }},
      {"and on again", [&] { holder->SetActive(true); }},
      {"a button switched off", [&] { buttons[0]->gameObject()->SetActive(false); }},
      {"a graphic disabled", [&] { top->GetComponent<Image>()->SetEnabled(false); }},
      {"a graphic no longer a raycast target", [&] { list->GetComponent<Image>()->raycastTarget = false; }},
      {"group alpha", [&] { group->alpha = 0.4f; }},
      {"group interactable", [&] { group->interactable = false; }},
      {"group blocks raycasts", [&] { group->blocksRaycasts = false; }},
      {"a group disabled", [&] { group->SetEnabled(false); }},
      {"a mask added", [&] { list->AddComponent<RectMask>(); }},
      {"a child added", [&] { Box(holder, "Extra", 0, 200, 50, 50)->AddComponent<Image>(); }},
      {"a rectangle added to a plain object", [&] { Place(holder, {0, 0}, {0, 0}, {0, 0}, {5, 5}, {100, 100}); }},
      {"sibling order", [&] { buttons[2]->transform().SetAsFirstSibling(); }},
      {"an object moved to another parent", [&] { item->transform.SetParent(&top->transform, false); }},
      {"an object destroyed", [&] { Object::DestroyImmediate(buttons[1]->gameObject()); }},
      {"an object destroyed and another made in its place", [&] {
         Object::DestroyImmediate(top);
         top = Box(overlay, "Top", 50, 50, 200, 200);
         top->AddComponent<Image>();
       }},
      {"canvas order", [&] { overlay->GetComponent<Canvas>()->sortingOrder = -1; }},
      {"a canvas switched off", [&] { screen->SetActive(false); }},
      {"a canvas put below another", [&] {
         screen->SetActive(true);
         screen->transform.SetParent(&top->transform, false);
       }},
  };
  for (const Change& c : changes) {
    const Shot before = Take();
    c.apply();
    UISystem::Get().Layout();
    const Shot kept = Take();
    UISystem::Get().InvalidateLayout();
    UISystem::Get().Layout();
    const Shot rebuilt = Take();
    EXPECT_TRUE(kept == rebuilt) << c.what << ": the kept layout differs from a fresh one";
    EXPECT_FALSE(before == rebuilt) << c.what << ": the change did not change the layout";
  }
}

// Through the frame loop: a button moved by game code is pressed where it is now, and a press
// (the widget's own scale animation) is laid out as it plays.
TEST_F(LayoutCache, InputSeesMovesMadeBetweenFrames) {
  Frame();
  const Vec2 before = Centre(buttons[0]->canvasRect());
  buttons[0]->GetComponent<UIRect>()->anchoredPosition.y += 300;  // now at y 420..500 within the panel
  const Vec2 now{before.x, before.y + 300};
  Tap(before);
  EXPECT_EQ(clicks, 0) << "the button's old place took the tap";
  Push(PointerEvent::Type::Down, now);
  Frames(4);  // the pressed look shrinks the button
  EXPECT_TRUE(buttons[0]->isPressed());
  UISystem::Get().Layout();  // the frame laid out before the widgets ticked: bring it up to date
  const Rect pressed = buttons[0]->canvasRect();
  EXPECT_LT(pressed.width, 200.f);
  UISystem::Get().InvalidateLayout();
  UISystem::Get().Layout();
  ExpectRect(buttons[0]->canvasRect(), pressed.x, pressed.y, pressed.width, pressed.height, "pressed look");
  Push(PointerEvent::Type::Up, now);
  Frame();
  EXPECT_EQ(clicks, 1);
}
