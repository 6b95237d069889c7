// The keyboard and a game controller in the real game scene: keys tap the control they stand for
// (the strike only while nothing lies over it), Esc and the pad's B or Back close what is open,
// the arrows and the stick steer the fan's joystick, and a lost window focus pauses the game.
#include <string>
#include <vector>

#include "GameFixture.h"
#include "engine/ui/UI.h"
#include "engine/ui/Widgets.h"
#include "game/flow/BadLogic.h"
#include "game/flow/NewBar.h"
#include "game/screens/GUIManager.h"
#include "game/screens/KeyControls.h"

using namespace engine;

namespace {

class Keys : public GameSceneTest<> {
 protected:
  Keys() { recordTypes = {"strike", "click"}; }
  // The key goes down for a frame and up again, then the game runs a few frames.
  static void Press(Key k) {
    Input::PushKey(k, true);
    Frames(1);
    Input::PushKey(k, false);
    Frames(3);
  }
  static bool Shows(const char* path) {
    GameObject* g = Object::Find(path);
    return g && g->activeInHierarchy();
  }
};

class StrikeKey : public GameSceneTest<::testing::TestWithParam<Key>> {
 protected:
  StrikeKey() { recordTypes = {"strike"}; }
};

TEST_P(StrikeKey, StrikesOnceWhileTheBarSwings) {
  ASSERT_TRUE(pcm->newBar->IsSwinging());
  Input::PushKey(GetParam(), true);
  Frames(1);
  Input::PushKey(GetParam(), false);
  Frames(3);
  ASSERT_EQ(Events("strike").size(), 1u) << "the key strikes";
  EXPECT_TRUE(BadLogic::playing);
  Input::PushKey(GetParam(), true);
  Frames(1);
  Input::PushKey(GetParam(), false);
  Frames(3);
  EXPECT_EQ(Events("strike").size(), 1u) << "a second press in flight does nothing";
}

INSTANTIATE_TEST_SUITE_P(Keys, StrikeKey, ::testing::Values(Key::Space, Key::Return, Key::PadA));

TEST_F(Keys, ADialogTakesTheKeysAndTheBackKeysCloseIt) {
  auto* gui = GUIManager::Instance;
  for (Key back : {Key::Escape, Key::PadB, Key::PadBack}) {
    SCOPED_TRACE(static_cast<int>(back));
    gui->ShowSetting(true);
    Frames(2);
    ASSERT_TRUE(Shows("/Dialogs/Canvas/Setting"));
    events.clear();
    Press(Key::Space);
    EXPECT_TRUE(Events("strike").empty()) << "no strike through the dialog";
    EXPECT_TRUE(Shows("/Dialogs/Canvas/Setting"));
    Press(back);
    EXPECT_FALSE(Shows("/Dialogs/Canvas/Setting")) << "the back key closes the dialog";
    EXPECT_EQ(Events("click").size(), 1u) << "one tap on its close control";
  }
  // Nothing open: the back key does nothing, and the strike still works.
  events.clear();
  Press(Key::Escape);
  EXPECT_TRUE(Events("click").empty());
  Press(Key::Space);
  EXPECT_EQ(Events("strike").size(), 1u);
}

TEST_F(Keys, ArrowsPadAndStickSteerTheFansJoystick) {
  Joystick* stick = nullptr;
  for (auto* j : Object::FindObjectsOfType<Joystick>(true)) stick = j;
  ASSERT_NE(stick, nullptr) << "the fan's joystick is in the scene";
  for (Transform* t = &stick->transform(); t; t = t->parent()) t->gameObject()->SetActive(true);
  struct Case {
    std::vector<Key> held;
    Vec2 axes;
    float expect;
  } cases[] = {
      {{Key::Left}, {}, -1},   {{Key::Right}, {}, 1},        {{Key::PadLeft}, {}, -1},
      {{Key::Left, Key::Right}, {}, 0},                     {{}, {0.2f, 0.9f}, 0},  // inside the dead zone
      {{}, {1, 0}, 1},         {{}, {-0.65f, 0}, -0.5f},    {{}, {0.9f, 0}, 1},  // the stick in halves
      {{Key::Right}, {-1, 0}, 1},                                                   // keys before the stick
  };
  for (auto& c : cases) {
    for (Key k : c.held) Input::PushKey(k, true);
    Input::PushStick(c.axes);
    Frames(1);
    EXPECT_NEAR(stick->Horizontal(), c.expect, 1e-5f) << "case " << (&c - cases);
    for (Key k : c.held) Input::PushKey(k, false);
    Input::PushStick({});
    Frames(1);
    EXPECT_EQ(stick->Horizontal(), 0.f) << "let go, case " << (&c - cases);
  }
}

TEST_F(Keys, LosingTheWindowFocusPausesUntilItComesBack) {
  ASSERT_FALSE(BadLogic::pause);
  Input::PushFocus(false);
  Frames(1);
  EXPECT_TRUE(BadLogic::pause);
  EXPECT_EQ(Time::timeScale, 0.f);
  const double game = Time::time;
  Frames(30);
  EXPECT_EQ(Time::time, game) << "no game time passes without the focus";
  Input::PushFocus(true);
  Frames(1);
  EXPECT_FALSE(BadLogic::pause);
  EXPECT_GT(Time::timeScale, 0.f);

  // Paused by something else first: the focus coming back leaves that pause alone.
  BadLogic::PauseGame();
  Input::PushFocus(false);
  Frames(1);
  Input::PushFocus(true);
  Frames(1);
  EXPECT_TRUE(BadLogic::pause);
  BadLogic::UnPauseGame();
}

}  // namespace
