// The window's events as the game sees them: keys, a game controller's buttons and stick, the
// window's focus, and the full-screen keys, which the game never sees. Synthetic SDL events
// through the app's own handler.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/app/EventPump.h"
#include "engine/core/Input.h"

using namespace engine;

namespace {

SDL_Event KeyEvent(bool down, SDL_Keycode k, uint16_t mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.sym = k;
  e.key.keysym.mod = mod;
  return e;
}
SDL_Event PadButton(bool down, SDL_GameControllerButton b) {
  SDL_Event e{};
  e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  e.cbutton.button = static_cast<uint8_t>(b);
  return e;
}
SDL_Event PadAxis(SDL_GameControllerAxis a, int16_t v) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.axis = static_cast<uint8_t>(a);
  e.caxis.value = v;
  return e;
}
SDL_Event Focus(bool gained) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
  return e;
}

class EventPump : public ::testing::Test {
 protected:
  void SetUp() override { Input::Reset(); }
  void TearDown() override { Input::Reset(); }
  void Send(const SDL_Event& e) { HandleEvent(e, nullptr, quit); }
  bool quit = false;
};

TEST_F(EventPump, KeysAndPadButtonsReachTheGameAsKeys) {
  struct Case {
    SDL_Event down, up;
    Key key;  // Unknown: the game sees no key at all
  } cases[] = {
      {KeyEvent(true, SDLK_SPACE), KeyEvent(false, SDLK_SPACE), Key::Space},
      {KeyEvent(true, SDLK_RETURN), KeyEvent(false, SDLK_RETURN), Key::Return},
      {KeyEvent(true, SDLK_KP_ENTER), KeyEvent(false, SDLK_KP_ENTER), Key::Return},
      {KeyEvent(true, SDLK_ESCAPE), KeyEvent(false, SDLK_ESCAPE), Key::Escape},
      {KeyEvent(true, SDLK_LEFT), KeyEvent(false, SDLK_LEFT), Key::Left},
      {PadButton(true, SDL_CONTROLLER_BUTTON_A), PadButton(false, SDL_CONTROLLER_BUTTON_A), Key::PadA},
      {PadButton(true, SDL_CONTROLLER_BUTTON_B), PadButton(false, SDL_CONTROLLER_BUTTON_B), Key::PadB},
      {PadButton(true, SDL_CONTROLLER_BUTTON_BACK), PadButton(false, SDL_CONTROLLER_BUTTON_BACK), Key::PadBack},
      {PadButton(true, SDL_CONTROLLER_BUTTON_DPAD_RIGHT), PadButton(false, SDL_CONTROLLER_BUTTON_DPAD_RIGHT),
       Key::PadRight},
      // The window's own keys switch full screen (no window here: nothing to switch) and stay
      // out of the game: Alt+Return is no Return, F11 no F11.
      {KeyEvent(true, SDLK_RETURN, KMOD_LALT), KeyEvent(false, SDLK_RETURN), Key::Unknown},
      {KeyEvent(true, SDLK_F11), KeyEvent(false, SDLK_F11), Key::Unknown},
  };
  for (auto& c : cases) {
    size_t i = &c - cases;
    Send(c.down);
    for (int k = 1; k < static_cast<int>(Key::Count); ++k) {
      Key key = static_cast<Key>(k);
      EXPECT_EQ(Input::GetKeyDown(key), key == c.key) << "case " << i << ", key " << k;
    }
    Input::EndFrame();
    if (c.key != Key::Unknown) {
      EXPECT_TRUE(Input::GetKey(c.key)) << "held, case " << i;
    }
    Send(c.up);
    if (c.key != Key::Unknown) {
      EXPECT_FALSE(Input::GetKey(c.key)) << "case " << i;
    }
    Input::Reset();
  }
  EXPECT_FALSE(quit);
}

TEST_F(EventPump, TheLeftStickIsTheStickAndTheFocusIsFollowed) {
  struct Case {
    SDL_GameControllerAxis axis;
    int16_t value;
    Vec2 stick;
  } cases[] = {{SDL_CONTROLLER_AXIS_LEFTX, 32767, {1, 0}},     {SDL_CONTROLLER_AXIS_LEFTX, -32768, {-1, 0}},
               {SDL_CONTROLLER_AXIS_LEFTY, -32768, {-1, 1}},   // SDL's y grows downwards; ours upwards
               {SDL_CONTROLLER_AXIS_RIGHTX, 32767, {-1, 1}},   // the right stick steers nothing
               {SDL_CONTROLLER_AXIS_LEFTX, 0, {0, 1}},         {SDL_CONTROLLER_AXIS_LEFTY, 16384, {0, -0.5f}}};
  for (auto& c : cases) {
    Send(PadAxis(c.axis, c.value));
    EXPECT_NEAR(Input::stick().x, c.stick.x, 1e-4f) << "case " << (&c - cases);
    EXPECT_NEAR(Input::stick().y, c.stick.y, 1e-4f) << "case " << (&c - cases);
  }

  EXPECT_TRUE(Input::focused());
  EXPECT_FALSE(Input::focusChanged());
  Send(Focus(false));
  EXPECT_FALSE(Input::focused());
  EXPECT_TRUE(Input::focusChanged());
  Input::EndFrame();
  EXPECT_FALSE(Input::focusChanged()) << "a change is news for one frame";
  Send(Focus(false));
  EXPECT_FALSE(Input::focusChanged()) << "lost twice is one change";
  Send(Focus(true));
  EXPECT_TRUE(Input::focused());
  EXPECT_TRUE(Input::focusChanged());
}

}  // namespace
