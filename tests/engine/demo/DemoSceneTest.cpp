// The demo scene as the app loads it: its content wiring (click sound, sound switch, counter,
// dust, the kick restart), the widgets it must show, and the looping figures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"
#include "engine/render/Lines.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/UI.h"

using namespace engine;

namespace {

// Loads the Demo scene afresh for each test and steps it with fixed 1/60 s frames, so that the
// checks can name exact moments of game time. Log lines above Info level are gathered in problems,
// from before the scene loads until teardown.
class DemoScene : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Get().Reset();
    Input::Reset();
    Content::SetRoot(FB_CONTENT_DIR);
    Log::SetQuiet(true);
    // Installed before the load so that problems in the content are caught too. It captures this,
    // so TearDown must remove it before the fixture goes away.
    Log::SetSink([this](LogLevel level, std::string_view line) {
      if (level != LogLevel::Info) problems.emplace_back(line);
    });
    AudioSettings s;
    s.headless = true;
    Audio::Init(s);
    UI::Install();
    // Looked up by name so that the scene's place in the build list does not matter. If it is
    // missing, the fatal assertion below keeps the test body from running.
    int index = -1;
    const auto& scenes = Content::Scenes();
    for (size_t i = 0; i < scenes.size(); ++i)
      if (scenes[i].name == "Demo") index = (int)i;
    ASSERT_GE(index, 0) << "no Demo scene in the build list";
    SceneManager::LoadScene(index);
    Frame();
  }
  void TearDown() override {
    Engine::Get().Reset();
    Audio::StopAll();
    Input::Reset();
    Log::SetSink(nullptr);
    Log::SetQuiet(false);
  }
  // Input is closed after the engine's frame, so events pushed before the call are seen by exactly
  // one frame.
  static void Frame(double dt = 1.0 / 60) {
    Engine::Get().RunFrame(dt);
    Input::EndFrame();
  }
  // Runs frames until the scene's game time reaches t.
  static void RunUntil(double t) {
    while (Time::time + 1e-6 < t) Frame();
  }
  // Press and release at the widget's tap point, as the automation's `tap` does.
  static void Tap(const char* path) {
    auto p = UISystem::Get().TapPoint(path);
    // A failed assertion here leaves only Tap; the calling test goes on.
    ASSERT_TRUE(p.has_value()) << path << " cannot be tapped";
    // Press and release go into separate frames, so a tap moves game time on by two frames.
    Input::PushPointer({PointerEvent::Type::Down, *p, 0});
    Frame();
    Input::PushPointer({PointerEvent::Type::Up, *p, 0});
    Frame();
  }
  // A missing object is recorded as a failure, but a missing component only gives null. Callers
  // that use the result have to check it themselves.
  template <class T>
  static T* Get(const char* path) {
    GameObject* go = Object::Find(path);
    EXPECT_NE(go, nullptr) << path;
    return go ? go->GetComponent<T>() : nullptr;
  }
  // Maps the angle from 0..360 to -180..180, so 350 becomes -10 and the difference of two poses
  // does not jump by a full turn. The path must exist, as the lookup is not checked.
  static float Angle(const char* path) {
    float a = Object::Find(path)->transform.localEulerAngles().z;
    return a > 180 ? a - 360 : a;
  }

  std::vector<std::string> problems;
};

TEST_F(DemoScene, LoadsCleanWithEveryWidgetKind) {
  RunUntil(1.0);
  // The message after << is evaluated only on failure, so front() is not called on an empty list.
  EXPECT_TRUE(problems.empty()) << problems.front();
  // One of each: text, plain and filled images (radial, horizontal), button, switch, scroll view,
  // joystick; the locked rows of the list take no taps.
  EXPECT_NE(Get<Text>("HUD/Score"), nullptr);
  Image* radial = Get<Image>("HUD/Panel/Radial");
  Image* bar = Get<Image>("HUD/Panel/BarBack/Bar");
  ASSERT_TRUE(radial && bar);
  EXPECT_EQ(radial->fillMethod, FillMethod::Radial360);
  EXPECT_EQ(bar->fillMethod, FillMethod::Horizontal);
  EXPECT_LT(radial->EffectiveFill(), 1.f);  // the gauges are moving
  EXPECT_NE(Get<Button>("HUD/Strike"), nullptr);
  EXPECT_NE(Get<Toggle>("HUD/Panel/Switch"), nullptr);
  EXPECT_NE(Get<ScrollRect>("HUD/Panel/List"), nullptr);
  EXPECT_NE(Get<Joystick>("HUD/Stick"), nullptr);
  EXPECT_TRUE(UISystem::Get().TapPoint("Level1").has_value());
  // Level6 is a locked row, so it must offer no tap point.
  EXPECT_FALSE(UISystem::Get().TapPoint("Level6").has_value());
}

TEST_F(DemoScene, StrikePlaysTheClickCountsAndKicksUpDust) {
  AudioSource* click = Get<AudioSource>("Audio/Click");
  ParticleSystem* dust = Get<ParticleSystem>("World/KickDust");
  Text* count = Get<Text>("HUD/Strike/Badge/Count");
  ASSERT_TRUE(click && dust && count);
  EXPECT_FALSE(click->isPlaying());  // not on load
  // Counted before the tap, as the test asks only for the particles added by it: at least 12.
  int before = dust->particleCount();
  Tap("Strike");
  EXPECT_TRUE(click->isPlaying());
  EXPECT_FALSE(click->mute);
  EXPECT_EQ(count->text, "1");
  EXPECT_GE(dust->particleCount(), before + 12);
  Tap("Strike");
  EXPECT_EQ(count->text, "2");
}

TEST_F(DemoScene, StrikeStartsTheKickOver) {
  GameObject* rag = Object::Find("World/Ragdoll");
  ASSERT_NE(rag, nullptr);
  Vec3 start = rag->transform.position();
  float stance = Angle("World/Pusher/UpperLegR");
  // The throw has to be well under way first, or a restart would look the same as no change.
  RunUntil(1.2);  // mid-flight, trail behind
  ASSERT_GT(rag->transform.position().y, start.y + 2);
  Tap("Strike");
  // Taken after the tap's two frames, so the times below count from just after the restart.
  double tapped = Time::time;
  EXPECT_LT(Vec3::Distance(rag->transform.position(), start), 0.05f) << "back at the pusher's foot";
  EXPECT_LE(rag->GetComponent<TrailRenderer>()->positionCount(), 2) << "the old ribbon is gone";
  // The wind-up may already have moved the leg a little during the tap, hence the tolerance of 15
  // degrees.
  EXPECT_LT(std::fabs(Angle("World/Pusher/UpperLegR") - stance), 15.f) << "the wind-up starts";
  RunUntil(tapped + 0.45);
  EXPECT_GT(Angle("World/Pusher/UpperLegR") - stance, 50.f) << "and the kick follows";
}

TEST_F(DemoScene, SoundSwitchMutesTheClicks) {
  AudioSource* click = Get<AudioSource>("Audio/Click");
  AudioSource* thump = Get<AudioSource>("World/Pusher");
  Text* label = Get<Text>("HUD/Panel/SwitchLabel");
  ASSERT_TRUE(click && thump && label);
  // One switch has to reach both sources: the click and the pusher's thump.
  Tap("Switch");
  EXPECT_TRUE(click->mute);
  EXPECT_TRUE(thump->mute);
  EXPECT_EQ(label->text, "Sound OFF");
  Tap("Switch");
  EXPECT_FALSE(click->mute);
  EXPECT_FALSE(thump->mute);
  EXPECT_EQ(label->text, "Sound ON");
  EXPECT_TRUE(click->isPlaying());  // switching the sound on clicks
}

TEST_F(DemoScene, PusherKicksAndRagdollFliesOnOneLoop) {
  GameObject* rag = Object::Find("World/Ragdoll");
  ASSERT_NE(rag, nullptr);
  Vec3 start = rag->transform.position();
  float stance = Angle("World/Pusher/UpperLegR");
  AudioSource* thump = Get<AudioSource>("World/Pusher");
  ASSERT_NE(thump, nullptr);
  EXPECT_FALSE(thump->isPlaying());
  // The kick lands between 0.42 s and 0.47 s, a gap of about three frames. The ragdoll must still
  // be in place at the first moment, and the leg and the thump must be there at the second.
  RunUntil(0.42);
  EXPECT_NEAR(rag->transform.position().x, start.x, 0.05f) << "the ragdoll waits for the kick";
  RunUntil(0.47);
  EXPECT_GT(Angle("World/Pusher/UpperLegR") - stance, 50.f) << "the front leg kicks forward";
  EXPECT_TRUE(thump->isPlaying()) << "the clip's event thumps at the impact";
  RunUntil(1.2);
  Vec3 mid = rag->transform.position();
  EXPECT_GT(mid.x, start.x + 2);
  EXPECT_GT(mid.y, start.y + 3) << "a throw arc";
  EXPECT_GT(rag->GetComponent<TrailRenderer>()->positionCount(), 10);
  RunUntil(2.5);
  // The landing spot is more than half a unit below the start height, so this cannot pass while
  // the ragdoll still waits at the pusher.
  EXPECT_LT(rag->transform.position().y, start.y - 0.5) << "landed";
  RunUntil(2.9);
  // Only the Hips child is switched off before the loop restarts. The Ragdoll object itself stays,
  // and its position is checked again below.
  EXPECT_FALSE(Object::Find("World/Ragdoll")->transform.Find("Hips")->gameObject()->activeSelf());
  RunUntil(3.1);  // the loop starts over where it began
  EXPECT_NEAR(rag->transform.position().x, start.x, 0.05f);
  EXPECT_TRUE(rag->transform.Find("Hips")->gameObject()->activeSelf());
  EXPECT_TRUE(problems.empty()) << problems.front();
}

}  // namespace
