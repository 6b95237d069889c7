/*
 * Drives the AudioSource component through whole engine frames with a silent audio driver, and
 * loads sounds into components from JSON content. The fixture writes a one-second tone to a
 * temporary sound directory, starts Audio on it and puts a source on a game object. Tests then
 * start sounds, let simulated time pass with Seconds() and ask the source whether it is still
 * playing. Because the tone lasts exactly 1 s, the expected end of a sound follows from pitch and
 * elapsed frames.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

// How game components hold their sounds: clips and lists of clips, by name in content.
struct ClipBank : Component {
  AudioClip single;
  std::vector<AudioClip> group;
  unsigned frameCalls() const override { return 0; }
};

}  // namespace

// The strings are the JSON keys that the last test uses: "single" takes one clip name, "group" a
// list of names or nulls.
FB_REGISTER_COMPONENT(ClipBank) {
  t.Field("single", &ClipBank::single);
  t.Field("group", &ClipBank::group);
}

namespace {

class AudioSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL picks its driver when audio is opened, so this has to be set before Audio::Init.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Engine::Get().Reset();
    // The process id keeps test processes running side by side out of each other's directory.
    _dir = fs::temp_directory_path() / ("fb_audiosrc_" + std::to_string(::getpid()));
    fs::create_directories(_dir);
    // The temporary stream closes at the end of this statement, so the file is complete before
    // GetClip reads it.
    std::ofstream(_dir / "tone1.json")
        << R"({"length": 1.0, "layers": [{"wave": "sine", "freq": 440, "length": 1.0, "env": {"sustain": 1}}]})";
    Log::SetQuiet(true);
    AudioSettings s;
    s.soundDir = _dir.string();
    Audio::Init(s);
    Audio::ClearCache();
    tone = Audio::GetClip("tone1");
    ASSERT_TRUE(tone);
    go = GameObject::Create("Speaker");
    src = go->AddComponent<AudioSource>();
  }
  void TearDown() override {
    // The engine is reset while Audio is still up, so the sources go before the service they play
    // through.
    Engine::Get().Reset();
    Audio::Shutdown();
    Audio::ClearCache();
    Log::SetQuiet(false);
    fs::remove_all(_dir);
  }
  // Real time passes in frames, as in the game.
  void Seconds(double s) {
    // Adding 0.5 rounds to the nearest frame count: 0.26 / 0.02 may come out just under 13, and
    // plain truncation would then lose a frame.
    int frames = static_cast<int>(s / 0.02 + 0.5);
    for (int i = 0; i < frames; ++i) Engine::Get().RunFrame(0.02);
  }

  fs::path _dir;
  AudioClip tone;
  GameObject* go = nullptr;
  AudioSource* src = nullptr;
};

}  // namespace

TEST_F(AudioSourceTest, OneShotsKeepTheSourceBusyAndStopCutsEverything) {
  EXPECT_FALSE(src->isPlaying());
  src->PlayOneShot(tone, 0.5f);
  EXPECT_TRUE(src->isPlaying());
  Seconds(0.6);
  EXPECT_TRUE(src->isPlaying()) << "a 1 s one-shot is still sounding";
  Seconds(0.5);
  EXPECT_FALSE(src->isPlaying());

  src->PlayOneShot(tone);
  src->clip = tone;
  src->Play();
  Seconds(0.2);
  // Two sounds are running here, the one-shot and the source's own clip. Stop must end both, hence
  // no active voices at all.
  src->Stop();
  EXPECT_FALSE(src->isPlaying());
  EXPECT_EQ(Audio::ActiveVoices(), 0);
}

TEST_F(AudioSourceTest, PitchAndLoopChangesReachAPlayingSound) {
  src->clip = tone;
  src->Play();
  Seconds(0.26);
  src->SetPitch(2.f);  // 0.74 s of clip left, played in 0.37 s
  // 0.3 s at double speed uses 0.6 s of the 0.74 s left, so it still sounds; the next 0.1 s passes
  // the end.
  Seconds(0.3);
  EXPECT_TRUE(src->isPlaying());
  Seconds(0.1);
  EXPECT_FALSE(src->isPlaying());

  // Fields written directly are picked up at the end of the frame.
  src->pitch = 1.f;
  src->loop = true;
  src->Play();
  // Play has already started a looping sound at normal pitch, so these two writes can only reach
  // it through the frame update. The checks fall 1.92 s and 2.12 s after Play, on either side of
  // the 2 s that half speed takes.
  src->loop = false;
  src->pitch = 0.5f;
  Seconds(0.02);
  Seconds(1.9);
  EXPECT_TRUE(src->isPlaying()) << "half speed: 1 s of clip takes 2 s";
  Seconds(0.2);
  EXPECT_FALSE(src->isPlaying()) << "the loop was switched off";
}

TEST_F(AudioSourceTest, PauseHoldsThePlace) {
  src->clip = tone;
  src->Play();
  Seconds(0.4);
  src->Pause();
  EXPECT_FALSE(src->isPlaying());
  // The pause outlasts the clip, so a position that kept counting would have run off the end. The
  // tolerance below allows for one 0.02 s frame.
  Seconds(2.0);
  src->UnPause();
  EXPECT_TRUE(src->isPlaying());
  EXPECT_NEAR(src->time(), 0.4f, 0.021f);
}

TEST_F(AudioSourceTest, ContentPlaysOnAwakeAndDeactivationStops) {
  auto t = Content::Parse(R"({"name": "Saw", "components": [
      {"type": "AudioSource", "clip": "tone1", "loop": true, "volume": 0.5, "output": "Music"}]})",
                          "saw.json");
  GameObject* saw = Content::Instantiate(*t);
  auto* s = saw->GetComponent<AudioSource>();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->clip, tone);
  EXPECT_EQ(s->output, AudioBus::Music);
  EXPECT_TRUE(s->isPlaying());
  // Three times the clip's length: only the loop flag from the content can keep it sounding.
  Seconds(3.0);
  EXPECT_TRUE(s->isPlaying());
  saw->SetActive(false);
  EXPECT_FALSE(s->isPlaying());
  saw->SetActive(true);
  EXPECT_TRUE(s->isPlaying()) << "play on awake plays on every enable";

  // A clip that cannot be loaded fails in Parse, before any object is made. The message must give
  // the file, the field and the clip name.
  std::string err;
  try {
    Content::Parse(R"({"name": "Fan", "components": [{"type": "AudioSource", "clip": "no_such"}]})", "fan.json");
  } catch (const ContentError& e) {
    err = e.what();
  }
  EXPECT_NE(err.find("fan.json"), std::string::npos) << err;
  EXPECT_NE(err.find("clip"), std::string::npos) << err;
  EXPECT_NE(err.find("no playable sound \"no_such\""), std::string::npos) << err;
}

TEST_F(AudioSourceTest, ComponentsTakeClipsAndClipListsByName) {
  auto t = Content::Parse(R"({"name": "Sound", "components": [
      {"type": "ClipBank", "single": "tone1", "group": ["tone1", null, "tone1"]}]})",
                          "sound.json");
  GameObject* g = Content::Instantiate(*t);
  auto* bank = g->GetComponent<ClipBank>();
  ASSERT_NE(bank, nullptr);
  EXPECT_EQ(bank->single, tone);
  // The null keeps its place in the list, so later clips do not move down an index. The size is
  // asserted first because the elements are read next.
  ASSERT_EQ(bank->group.size(), 3u);
  EXPECT_EQ(bank->group[0], tone);
  EXPECT_FALSE(bank->group[1]) << "an empty slot stays empty";
  std::string err;
  try {
    Content::Parse(R"({"name": "Sound", "components": [{"type": "ClipBank", "group": ["tone1", 7]}]})", "sound.json");
  } catch (const ContentError& e) {
    err = e.what();
  }
  EXPECT_NE(err.find("group"), std::string::npos) << err;
  // The number 7 is not a clip name; the error points at its zero-based index in the list.
  EXPECT_NE(err.find("[1]"), std::string::npos) << err;
}
