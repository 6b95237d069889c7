// The software mixer, pulled by hand in silent mode, and the no-allocation promise of the hot
// calls (counted with a replaced global operator new).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AllocCounter.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"


namespace fs = std::filesystem;
using namespace engine;

namespace {

// Starts Audio silently on a directory holding one known tone, so that tests can pull output
// themselves and compare it with the clip's samples. Frame numbers in the tests count on 44100
// frames a second, which makes the tone 44100 samples long.
class Mixer : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Engine::Get().Reset();
    _dir = fs::temp_directory_path() / ("fb_mixer_" + std::to_string(::getpid()));
    fs::create_directories(_dir);
    // A 1 s sine at 441 Hz (100 samples a cycle) peaking at -3 dBFS.
    std::ofstream(_dir / "tone1.json") << R"({"length": 1.0, "peak": -3,
        "layers": [{"wave": "sine", "freq": 441, "length": 1.0, "env": {"attack": 0, "sustain": 1}}]})";
    Log::SetQuiet(true);
    AudioSettings s;
    s.soundDir = _dir.string();
    Audio::Init(s);
    Audio::ClearCache();
    Audio::SetMasterVolume(AudioBus::Effects, 1.f);
    tone = Audio::GetClip("tone1");
    ASSERT_TRUE(tone);
  }
  void TearDown() override {
    Engine::Get().Reset();
    Audio::Shutdown();
    Audio::ClearCache();
    // A failed ASSERT leaves a test before it can restore the volume it lowered, so it is put back
    // here as well.
    Audio::SetMasterVolume(AudioBus::Effects, 1.f);
    Log::SetQuiet(false);
    fs::remove_all(_dir);
  }
  // Output is interleaved 16-bit stereo: frame i lies at out[2 * i] and out[2 * i + 1], so the
  // buffer needs two values per frame.
  std::vector<int16_t> Mix(int frames) {
    std::vector<int16_t> out(2 * static_cast<size_t>(frames));
    Audio::MixInto(out.data(), frames);
    return out;
  }
  fs::path _dir;
  AudioClip tone;
};

}  // namespace

TEST_F(Mixer, OutputFollowsTheClipWithVolumeAndPitch) {
  const int16_t* c = tone.Data();
  Audio::Play(tone);
  std::vector<int16_t> out = Mix(3000);
  for (int i = 0; i < 3000; ++i) {
    ASSERT_EQ(out[2 * i], out[2 * i + 1]);
    ASSERT_NEAR(out[2 * i], c[i], 1) << "frame " << i;
  }
  Audio::StopAll();

  Audio::SetMasterVolume(AudioBus::Effects, 0.5f);
  Audio::Play(tone, {.volume = 0.5f});
  out = Mix(200);
  // Voice volume and bus volume multiply: 0.5 * 0.5 = 0.25.
  for (int i = 0; i < 200; ++i) ASSERT_NEAR(out[2 * i], c[i] * 0.25, 1.5) << "frame " << i;
  Audio::StopAll();
  Audio::SetMasterVolume(AudioBus::Effects, 1.f);

  // An octave up reads every other sample and is done in half the time.
  VoiceId up = Audio::Play(tone, {.pitch = 2.f});
  // At double pitch the clip lasts 44100 / 2 = 22050 frames. After 22000 the voice has 50 left and
  // is alive; the next 100 run past the end.
  out = Mix(22000);
  for (int i = 0; i < 1000; ++i) ASSERT_NEAR(out[2 * i], c[2 * i], 1) << "frame " << i;
  EXPECT_TRUE(Audio::IsAlive(up));
  Mix(100);
  EXPECT_FALSE(Audio::IsAlive(up));
}

TEST_F(Mixer, LoopsWrapAndOverloadSoftClips) {
  Audio::Play(tone, {.loop = true});
  // One full pass takes 44100 frames, so the last 500 must repeat the clip's opening.
  std::vector<int16_t> out = Mix(44100 + 500);
  const int16_t* c = tone.Data();
  for (int i = 0; i < 500; ++i) ASSERT_NEAR(out[2 * (44100 + i)], c[i], 1) << "after the wrap, frame " << i;
  Audio::StopAll();

  // Four in phase would reach 2.8 x full scale: limited, never wrapped round.
  for (int k = 0; k < 4; ++k) Audio::Play(tone);
  out = Mix(400);
  int peak = 0;
  for (int i = 0; i < 400; ++i) {
    peak = std::max(peak, std::abs(static_cast<int>(out[2 * i])));
    // Samples near zero are left out, since rounding could change their sign. For the rest a
    // changed sign would betray integer wrap: 4 * 10000 = 40000 would become -25536 in 16 bits.
    if (std::abs(c[i]) > 2000) {
      ASSERT_EQ(out[2 * i] > 0, c[i] > 0) << "frame " << i;
    }
  }
  // One voice alone peaks near 23200, so this also shows that the voices really add up before they
  // are limited.
  EXPECT_GT(peak, 27000);
  EXPECT_LE(peak, 32767);
}

TEST_F(Mixer, PlayingAllocatesNothingOnceWarm) {
  GameObject* go = GameObject::Create("Speaker");
  auto* src = go->AddComponent<AudioSource>();
  src->clip = tone;
  std::vector<int16_t> buf(2 * 1024);
  // One round of each kind of playing before counting starts, so that storage set up on first use
  // is not charged to the loop.
  src->Play();
  src->PlayOneShot(tone);
  Audio::MixInto(buf.data(), 1024);
  src->Stop();

  alloccount::Scope counting;
  long before = alloccount::Total();
  {
    // A known allocation must raise the count by one; otherwise a result of zero at the end would
    // prove nothing. The volatile pointer keeps the compiler from dropping it.
    void* volatile probe = ::operator new(16);
    ::operator delete(probe);
  }
  ASSERT_EQ(alloccount::Total(), before + 1) << "the counting operator new is not in use";
  before = alloccount::Total();
  // Pitch steps through 1.0 to 1.4 and volume through 0.5 to 0.7, and each seventh round stops the
  // source, so starting, changing and stopping sounds all fall under the count.
  for (int i = 0; i < 200; ++i) {
    AudioClip again = Audio::GetClip("tone1");
    src->PlayOneShot(again, 0.5f);
    src->Play();
    src->SetPitch(1.f + (i % 5) * 0.1f);
    src->SetVolume(0.5f + (i % 3) * 0.1f);
    Time::unscaledTime += 0.016;
    (void)src->isPlaying();
    Audio::MixInto(buf.data(), 256);
    if (i % 7 == 0) src->Stop();
  }
  // Read before the EXPECT, as the test framework may allocate on its own account.
  long during = alloccount::Total() - before;
  EXPECT_EQ(during, 0) << "heap allocations in steady play";
}
