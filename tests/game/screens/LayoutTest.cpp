// What a player sees on the screens of the real game scene, laid out on the reference canvas:
// nothing but backdrops in the banner's strip at the top, every label inside its box (the texts
// the game sets included), the result screen's controls apart and its video offer only with
// coins to multiply, a locked level that answers a tap, the intro's skip control on top, the
// gauge explained, and the home control of a flight clear of what else a flight shows.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "engine/core/Input.h"
#include "engine/core/Object.h"
#include "engine/render/Renderer.h"
#include "engine/render/Text.h"
#include "engine/ui/UI.h"
#include "engine/ui/Widgets.h"
#include "game/flow/Cinematic.h"
#include "game/flow/LevelData.h"
#include "game/flow/PlayerControlManager.h"
#include "game/flow/TaskUtil.h"
#include "game/items/ButtonItem.h"
#include "game/items/UIItemManager.h"
#include "game/scoring/ButtonLevel.h"
#include "game/scoring/LevelManager.h"
#include "game/scoring/ScoreManager.h"
#include "game/scoring/UIWin.h"
#include "game/screens/DialogHub.h"
#include "game/screens/GUIManager.h"
#include "game/screens/UINotInternet.h"

using namespace engine;

namespace {

// The top strip of the canvas that a real banner takes (content/gen/common.py BANNER_STRIP).
constexpr float kBannerStrip = 150;

bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

class Layout : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    renderer = Renderer::CreateOffscreen(1920, 1080);
    ASSERT_TRUE(renderer);
  }
  void TearDown() override {
    GameTest::TearDown();
    renderer.reset();
  }
  // The game scene with the intro skipped, on a level from which the banner shows.
  void Start(int level = 5, bool skipIntro = true) {
    LevelData::SetCurLevel(level);
    LevelData::SetMaxLevelUnlocked(level);
    LevelData::SetRateUSNow(true);
    SceneManager::LoadScene(1);
    Frames(1);
    pcm = PlayerControlManager::Instance;
    ASSERT_NE(pcm, nullptr);
    if (skipIntro) pcm->cinematic->Skip();
    Frames(30);
    gui = GUIManager::Instance;
    ASSERT_NE(gui, nullptr);
  }
  void Lay() { UISystem::Get().Layout(); }
  static GameObject* Obj(const char* path) {
    GameObject* g = Object::Find(path);
    EXPECT_NE(g, nullptr) << path;
    return g;
  }
  static Rect RectOf(GameObject* g) {
    auto* r = g ? g->GetComponent<UIRect>() : nullptr;
    return r ? r->canvasRect() : Rect{};
  }
  // Size of a label as it is drawn (a best-fit label at its smallest).
  Vec2 Measure(const Text& t, const Rect& box) {
    TextStyle st;
    st.size = t.bestFit ? t.minFontSize : t.fontSize;
    st.outline = t.outline;
    st.wrap = t.wrap;
    st.lineSpacing = t.lineSpacing;
    return renderer->MeasureText(t.font, t.text, st, t.wrap ? box.width : 0);
  }
  // Every active label below `root` fits its box.
  void LabelsFit(GameObject* root, const char* what) {
    ASSERT_NE(root, nullptr);
    Lay();
    for (Text* t : root->GetComponentsInChildren<Text>()) {
      if (t->text.empty() || !t->laidOut()) continue;
      Rect box = t->GetComponent<UIRect>()->canvasRect();
      Vec2 m = Measure(*t, box);
      EXPECT_LE(m.x, box.width + 2) << what << ": \"" << t->text << "\" is too wide for " << t->gameObject()->Path();
      // A line's height holds the font's leading above and below the glyphs: a quarter of the
      // size may hang over the box.
      float size = t->bestFit ? t->minFontSize : t->fontSize;
      EXPECT_LE(m.y, box.height + 0.3f * size) << what << ": \"" << t->text << "\" is too tall for "
                                               << t->gameObject()->Path();
    }
  }
  // Nothing a player reads or taps lies in the banner's strip (backdrops span the whole width).
  void ClearOfBanner(GameObject* root, const char* what) {
    ASSERT_NE(root, nullptr);
    Lay();
    for (Graphic* g : root->GetComponentsInChildren<Graphic>()) {
      if (!g->laidOut()) continue;
      Rect r = g->GetComponent<UIRect>()->canvasRect();
      if (r.width >= 1900 || r.height <= 0 || r.width <= 0) continue;
      if (auto* i = dynamic_cast<Image*>(g); i && i->color.a <= 0.01f) continue;
      EXPECT_GE(r.y, kBannerStrip) << what << ": " << g->gameObject()->Path() << " reaches into the banner strip";
    }
  }
  UIWin* EndAttempt(int points) {
    BadLogic::playing = true;
    if (points) ScoreManager::Instance->SetScore(points);
    gui->OnEndGame();
    Frames(200);
    return UIWin::Instance;
  }

  std::unique_ptr<Renderer> renderer;
  PlayerControlManager* pcm = nullptr;
  GUIManager* gui = nullptr;
};

TEST_F(Layout, TheBannerStripStaysFreeOnEveryScreen) {
  Start();
  ClearOfBanner(Obj("Screens/Canvas"), "home and play");
  ClearOfBanner(Obj("ScoreCanvas"), "score");
  ClearOfBanner(Obj("GUI/Canvas"), "play screen");
  gui->ShowLevels(true);
  Frames(2);
  ClearOfBanner(Obj("Screens/Canvas/Levels"), "level list");
  gui->ShowLevels(false);
  UIWin* w = EndAttempt(0);
  ASSERT_NE(w, nullptr);
  w->ShowSkip();
  ClearOfBanner(Obj("Screens/Canvas/Win"), "result");
  auto* hub = Object::FindObjectOfType<DialogHub>();
  ASSERT_NE(hub, nullptr);
  hub->notAds->Show();
  Frames(1);
  ClearOfBanner(hub->notAds->gameObject(), "no video");
  hub->notAds->Hide();
}

TEST_F(Layout, LabelsFitTheirBoxesWithTheTextsTheGameSets) {
  Start();
  LabelsFit(Obj("Screens/Canvas/Home"), "home");
  LabelsFit(Obj("GUI/Canvas/Play"), "play");
  auto* hub = Object::FindObjectOfType<DialogHub>();
  ASSERT_NE(hub, nullptr);
  for (UINotInternet* n : {hub->notAds.get(), hub->notInternet.get()}) {
    n->Show();
    Frames(1);
    LabelsFit(n->gameObject(), "notice");
    n->Hide();
  }
  UIWin* w = EndAttempt(0);
  ASSERT_NE(w, nullptr);
  for (const char* label : {"Take 9999", "Replay", "Next Level", "Continue"}) {
    w->textCoin->text = label;
    w->textCoinRandom->text = "+99999";
    w->ShowSkip();
    LabelsFit(w->gameObject(), "result");
  }
  gui->ShowLevels(true);
  Frames(1);
  auto* lm = LevelManager::Instance;
  ASSERT_NE(lm, nullptr);
  lm->textLocked->text = "Pass level 49 first";
  lm->textLocked->gameObject()->SetActive(true);
  LabelsFit(Obj("Screens/Canvas/Levels"), "level list");
}

TEST_F(Layout, TheResultScreensSkipKeepsClearOfTheTitleAndTheButtons) {
  LevelData::SetCountLevel(5, 6);  // the skip is offered after more than five attempts
  Start();
  UIWin* w = EndAttempt(0);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->btnSkip->activeSelf()) << "the skip offer";
  ASSERT_EQ(w->textTitle->text, "Not completed");
  Lay();
  Rect skip = RectOf(w->btnSkip.get());
  Rect title = RectOf(w->textTitle->gameObject());
  Vec2 m = Measure(*w->textTitle, title);
  Rect drawn{title.x + (title.width - m.x) / 2, title.y + (title.height - m.y) / 2, m.x, m.y};
  EXPECT_FALSE(Overlap(skip, drawn)) << "SKIP covers the title";
  EXPECT_FALSE(Overlap(skip, RectOf(w->btnExit->gameObject())));
  EXPECT_FALSE(Overlap(skip, RectOf(w->btnCoin->gameObject())));
  Rect panel = RectOf(w->imgBg->gameObject());
  EXPECT_TRUE(skip.x >= panel.x && skip.x + skip.width <= panel.x + panel.width) << "inside the panel";
}

TEST_F(Layout, NoVideoIsOfferedForNothing) {
  Start(0);
  UIWin* w = EndAttempt(0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->coinBase(), 0);
  EXPECT_FALSE(w->btnCoin->gameObject()->activeSelf()) << "\"Watch video\" for +0";
  for (auto& o : w->videoOffer) EXPECT_FALSE(o->activeSelf()) << o->Path();
  w->ClickExit();
  Frames(120);
  w = EndAttempt(40);
  EXPECT_EQ(w->coinBase(), 8);
  EXPECT_TRUE(w->btnCoin->gameObject()->activeSelf());
  for (auto& o : w->videoOffer) EXPECT_TRUE(o->activeSelf()) << o->Path();
  // The multiplied coins stand clear of the main button below them.
  Lay();
  ASSERT_TRUE(w->btnExit->gameObject()->activeInHierarchy());
  EXPECT_FALSE(Overlap(RectOf(w->textCoinRandom->gameObject()), RectOf(w->btnExit->gameObject())));
}

TEST_F(Layout, ALockedLevelAnswersATap) {
  Start(2);
  gui->ShowLevels(true);
  Frames(2);
  auto* lm = LevelManager::Instance;
  ASSERT_NE(lm, nullptr);
  ButtonLevel* locked = lm->buttonLevels[4].get();
  ASSERT_NE(locked, nullptr);
  Vec2 rest = locked->GetComponent<UIRect>()->anchoredPosition;
  locked->Click();
  EXPECT_EQ(LevelData::CurLevel(), 2) << "a locked level stays locked";
  EXPECT_TRUE(locked->shaking());
  ASSERT_NE(lm->textLocked.get(), nullptr);
  EXPECT_TRUE(lm->textLocked->gameObject()->activeInHierarchy());
  EXPECT_EQ(lm->textLocked->text, "Pass level 3 first");
  float moved = 0;
  for (int i = 0; i < 30; ++i) {
    Frames(1);
    moved = std::max(moved, std::abs(locked->GetComponent<UIRect>()->anchoredPosition.x - rest.x));
  }
  EXPECT_GT(moved, 4.f) << "the button shakes";
  EXPECT_EQ(locked->GetComponent<UIRect>()->anchoredPosition.x, rest.x) << "and comes back to rest";
  Frames(120);
  EXPECT_FALSE(lm->textLocked->gameObject()->activeInHierarchy()) << "the line goes away";
}

TEST_F(Layout, TheLevelListScrollsToItsLastRow) {
  Start(2);
  gui->ShowLevels(true);
  Frames(2);
  auto* lm = LevelManager::Instance;
  ASSERT_NE(lm, nullptr);
  ASSERT_GT(lm->buttonLevels.size(), 12u) << "more levels than two rows show";
  Lay();
  GameObject* viewport = Obj("Screens/Canvas/Levels/Panel/List/Viewport");
  Rect view = RectOf(viewport);
  auto rowOf = [&](size_t i) { return RectOf(lm->buttonLevels[i]->gameObject()); };
  Rect last = rowOf(lm->buttonLevels.size() - 1);
  EXPECT_GT(last.y, view.y + view.height) << "the last row starts out of sight";
  // A finger drags the list up from a level button.
  Rect b = rowOf(7);
  Vec2 p{b.x + b.width / 2, b.y + b.height / 2};
  using T = PointerEvent::Type;
  auto step = [] {  // one frame, its input used up as the app does
    Engine::Get().RunFrame(1.0 / 60);
    Input::EndFrame();
  };
  // A mouse: it hovers first, and a window can deliver the press and the first moves in one frame.
  Input::PushPointer({T::Move, {p.x + 30, p.y + 30}, 0});
  step();
  Input::PushPointer({T::Down, p, 0});
  for (int i = 1; i <= 30; ++i) {
    Input::PushPointer({T::Move, {p.x, p.y - 20.f * i}, 0});
    if (i % 3 == 0) step();
  }
  Input::PushPointer({T::Up, {p.x, p.y - 1200}, 0});
  for (int i = 0; i < 90; ++i) step();
  Lay();
  last = rowOf(lm->buttonLevels.size() - 1);
  EXPECT_LE(last.y + last.height, view.y + view.height + 1) << "the last row comes into sight";
  EXPECT_GE(last.y, view.y - 1);
  EXPECT_EQ(LevelData::CurLevel(), 2) << "a drag is no tap";
}

TEST_F(Layout, TheIntrosSkipControlIsOnTopAndSkips) {
  Start(0, false);
  Frames(5);
  ASSERT_TRUE(pcm->cinematic->bntSkip) << "the intro knows its skip control";
  GameObject* skip = pcm->cinematic->bntSkip.get();
  ASSERT_TRUE(skip->activeInHierarchy());
  auto where = UISystem::Get().TapPoint("btnSkip");
  ASSERT_TRUE(where.has_value()) << "no tap reaches the skip control";
  EXPECT_EQ(UISystem::Get().PressTargetAt(*where), skip->GetComponent<Button>());
  skip->GetComponent<Button>()->Click();
  Frames(2);
  EXPECT_FALSE(skip->activeInHierarchy());
  EXPECT_TRUE(Obj("GUI/Canvas/Play")->activeInHierarchy()) << "the play screen opens at once";
}

TEST_F(Layout, TheGaugeIsLabelledAndExplainedUntilTheFirstScoringStrike) {
  Start(0);
  GameObject* labels = Obj("GUI/Canvas/Play/GaugeLabels");
  GameObject* hint = Obj("GUI/Canvas/Play/FirstHint");
  ASSERT_TRUE(labels && hint);
  EXPECT_TRUE(hint->activeInHierarchy()) << "a new player is told how to read the gauge";
  Lay();
  // The labels stand at the gauge: weak above its centre, strong beside its two ends.
  Vec2 hub;
  ASSERT_TRUE(labels->GetComponent<WorldAnchor>()->CanvasPoint(pcm->posBar->transform.position(), hub));
  Rect weak = RectOf(Obj("GUI/Canvas/Play/GaugeLabels/Weak"));
  Rect left = RectOf(Obj("GUI/Canvas/Play/GaugeLabels/StrongLeft"));
  Rect right = RectOf(Obj("GUI/Canvas/Play/GaugeLabels/StrongRight"));
  EXPECT_NEAR(weak.x + weak.width / 2, hub.x, 2);
  EXPECT_LT(weak.y + weak.height, hub.y);
  EXPECT_LT(left.x + left.width, hub.x);
  EXPECT_GT(right.x, hub.x);
  // The hint stands clear of the home row's buttons and of the strike control.
  Rect h = RectOf(hint);
  for (const char* path :
       {"Shops/Canvas/HomeRow/btnPoseSim", "Shops/Canvas/HomeRow/btnFlip", "GUI/Canvas/Play/btnStrike"}) {
    GameObject* o = Obj(path);
    ASSERT_NE(o, nullptr) << path;
    if (o->activeInHierarchy()) EXPECT_FALSE(Overlap(h, RectOf(o))) << "the hint covers " << path;
  }
  // Once something has scored, the hint is gone for good.
  TaskUtil::SetInt(StoreKeys::BestScore(0), 12);
  gui->ShowPlay(false);
  gui->ShowPlay(true);
  EXPECT_FALSE(hint->activeInHierarchy());
  EXPECT_TRUE(labels->activeInHierarchy()) << "the labels stay";
}

// In flight the home control is a thumb's size, answers a tap, and covers nothing of the score,
// the item bar, the fan's joystick with its fuel and hint, or the rest countdown.
TEST_F(Layout, TheHomeControlInFlightIsClearOfEverythingElseAFlightShows) {
  Start(5);
  gui->OnFinishPress();  // the screens of a flight
  UIItemManager* items = UIItemManager::Instance;
  ASSERT_NE(items, nullptr);
  items->TargetDone();  // the joystick offered, as when the fan has reached the body
  GameObject* countdown = gui->_panelCountDown.get();  // hidden until the body rests
  ASSERT_NE(countdown, nullptr);
  countdown->SetActive(true);
  Lay();
  GameObject* home = Obj("GUI/Canvas/Playing/btnHome");
  ASSERT_TRUE(home && home->activeInHierarchy());
  Rect h = RectOf(home);
  EXPECT_GE(std::min(h.width, h.height), 140.f) << "big enough for a thumb";
  EXPECT_TRUE(h.y >= kBannerStrip && h.x >= 0 && h.x + h.width <= 1920 && h.y + h.height <= 1080);
  auto where = UISystem::Get().TapPoint("btnHome");
  ASSERT_TRUE(where.has_value());
  EXPECT_EQ(UISystem::Get().PressTargetAt(*where), home->GetComponent<Button>());

  std::vector<GameObject*> others{Obj("ScoreCanvas/HUD"), countdown, items->_simpleJoystick.get(), items->tDrag.get()};
  for (ButtonItem* b : items->btnItems) others.push_back(b->gameObject());
  for (GameObject* o : others) {
    ASSERT_NE(o, nullptr);
    ASSERT_TRUE(o->activeInHierarchy()) << o->Path();
    for (Graphic* g : o->GetComponentsInChildren<Graphic>()) {
      if (!g->laidOut()) continue;
      EXPECT_FALSE(Overlap(h, RectOf(g->gameObject()))) << "the home control covers " << g->gameObject()->Path();
    }
  }
}

}  // namespace
