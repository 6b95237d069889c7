#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <algorithm>

#include "engine/audio/Audio.h"
#include "engine/audio/Synth.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

// A sound dir with clips of known length: "tone1" lasts exactly 1 s.
class AudioSilent : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    _dir = fs::temp_directory_path() / ("fb_audio_" + std::to_string(::getpid()));
    fs::create_directories(_dir);
    Write("tone1", R"({"length": 1.0, "layers": [{"wave": "sine", "freq": 440, "length": 1.0, "env": {"sustain": 1}}]})");
    Write("broken", R"({"layers": [{"wave": "sine", "freq": 440, "env": {"decay": "long"}}]})");
    Time::Reset();
    Log::SetQuiet(true);
    Log::SetSink([this](LogLevel level, std::string_view line) {
      if (level == LogLevel::Error) _errors.emplace_back(line);
    });
    AudioSettings s;
    s.soundDir = _dir.string();
    s.voices = 4;
    Audio::Init(s);
    Audio::ClearCache();
  }
  void TearDown() override {
    Audio::Shutdown();
    Audio::ClearCache();
    Log::SetSink(nullptr);
    Log::SetQuiet(false);
    fs::remove_all(_dir);
  }
  void Write(const std::string& name, const std::string& text) { std::ofstream(_dir / (name + ".json")) << text; }
  static void Advance(double seconds) { Time::unscaledTime += seconds; }

  fs::path _dir;
  std::vector<std::string> _errors;
};

}  // namespace

TEST_F(AudioSilent, DummyDriverPlaysSilentlyAndKeepsTime) {
  ASSERT_TRUE(Audio::IsInitialised());
  EXPECT_TRUE(Audio::IsSilent());
  AudioClip clip = Audio::GetClip("tone1");
  ASSERT_TRUE(clip);
  EXPECT_FLOAT_EQ(clip.Length(), 1.0f);
  EXPECT_EQ(Audio::GetClip("tone1"), clip) << "clips are rendered once and kept";

  VoiceId v = Audio::Play(clip);
  ASSERT_NE(v, 0u);
  EXPECT_TRUE(Audio::IsPlaying(v));
  Advance(0.6);
  EXPECT_TRUE(Audio::IsPlaying(v));
  EXPECT_NEAR(Audio::Position(v), 0.6f, 1e-3f);
  Advance(0.5);
  EXPECT_FALSE(Audio::IsPlaying(v));
  EXPECT_FALSE(Audio::IsAlive(v));

  // Double pitch plays through in half the time; a loop never ends; a pause holds the position.
  VoiceId fast = Audio::Play(clip, {.pitch = 2.f});
  VoiceId loop = Audio::Play(clip, {.loop = true});
  Advance(0.45);
  EXPECT_TRUE(Audio::IsPlaying(fast));
  Audio::SetPaused(loop, true);
  EXPECT_FALSE(Audio::IsPlaying(loop));
  EXPECT_TRUE(Audio::IsAlive(loop));
  Advance(0.1);
  EXPECT_FALSE(Audio::IsPlaying(fast));
  EXPECT_NEAR(Audio::Position(loop), 0.45f, 1e-3f);
  Audio::SetPaused(loop, false);
  Advance(10.25);
  EXPECT_TRUE(Audio::IsPlaying(loop));
  EXPECT_NEAR(Audio::Position(loop), 0.7f, 1e-3f);  // 0.45 + 10.25, round the 1 s loop
  Audio::Stop(loop);
  EXPECT_FALSE(Audio::IsAlive(loop));
  EXPECT_EQ(Audio::ActiveVoices(), 0);
}

TEST_F(AudioSilent, BadClipsAreReportedOnceAndPlayNothing) {
  AudioClip missing = Audio::GetClip("no_such_clip");
  AudioClip broken = Audio::GetClip("broken");
  AudioClip escaping = Audio::GetClip("../tone1");
  EXPECT_FALSE(missing);
  EXPECT_FALSE(broken);
  EXPECT_FALSE(escaping);
  Audio::GetClip("broken");  // cached failure: no second message
  ASSERT_EQ(_errors.size(), 3u);
  EXPECT_NE(_errors[0].find("no_such_clip.json: cannot be read"), std::string::npos) << _errors[0];
  EXPECT_NE(_errors[1].find("broken.json: layers[0].env.decay: expected a number"), std::string::npos) << _errors[1];
  EXPECT_NE(_errors[2].find("bad clip name"), std::string::npos) << _errors[2];
  EXPECT_EQ(Audio::Play(broken), 0u);
  EXPECT_FALSE(Audio::IsPlaying(0));
  Audio::Stop(0);
  Audio::SetVolume(12345, 1.f);  // a stale or invented id is ignored
}

TEST_F(AudioSilent, PreloadRendersInParallelTheSameAsOneByOne) {
  Audio::Preload({"tone1", "broken", "tone1", "no_such_clip"});
  ASSERT_EQ(_errors.size(), 2u);
  EXPECT_NE(_errors[0].find("broken.json"), std::string::npos);
  EXPECT_NE(_errors[1].find("no_such_clip.json"), std::string::npos);
  EXPECT_TRUE(Audio::GetClip("tone1"));
  EXPECT_EQ(_errors.size(), 2u) << "failures are remembered";

  Audio::SetSoundDir(std::string(FB_CONTENT_DIR) + "/sounds");
  Audio::PreloadAll();
  EXPECT_EQ(_errors.size(), 2u);
  for (const char* name : {"music_play", "kick", "saw", "ouch1"}) {
    SCOPED_TRACE(name);
    AudioClip parallel = Audio::GetClip(name);
    synth::Recipe r;
    std::string err;
    ASSERT_TRUE(synth::LoadRecipe(Audio::SoundDir(), name, r, err)) << err;
    synth::Rendered alone = synth::Render(r, Audio::Frequency());
    ASSERT_EQ(parallel.Samples(), static_cast<int>(alone.samples.size()));
    EXPECT_TRUE(std::equal(alone.samples.begin(), alone.samples.end(), parallel.Data()));
  }
}

// Start-up does not wait for the synthesiser: the recipes are parsed at once (a broken one is the
// start's error, as before) and the clips render on workers, the same samples as rendered alone.
TEST_F(AudioSilent, BackgroundPreloadParsesNowAndRendersTheSameClipsBeside) {
  std::vector<std::string> errors = Audio::PreloadAll(/*background=*/true);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("broken.json"), std::string::npos) << errors[0];
  EXPECT_TRUE(Audio::GetClip("tone1")) << "valid from the start, ready or not";
  EXPECT_FALSE(Audio::GetClip("broken"));
  Audio::WaitForClips();
  EXPECT_EQ(Audio::ClipsPending(), 0);
  EXPECT_TRUE(Audio::GetClip("tone1").IsReady());
  EXPECT_NEAR(Audio::GetClip("tone1").Length(), 1.f, 1e-3f);

  Audio::ClearCache();
  Audio::SetSoundDir(std::string(FB_CONTENT_DIR) + "/sounds");
  EXPECT_TRUE(Audio::PreloadAll(/*background=*/true).empty());
  Audio::WaitForClips();
  for (const char* name : {"music_play", "kick", "ouch1"}) {
    SCOPED_TRACE(name);
    AudioClip beside = Audio::GetClip(name);
    synth::Recipe r;
    std::string err;
    ASSERT_TRUE(synth::LoadRecipe(Audio::SoundDir(), name, r, err)) << err;
    synth::Rendered alone = synth::Render(r, Audio::Frequency());
    ASSERT_TRUE(beside.IsReady());
    ASSERT_EQ(beside.Samples(), static_cast<int>(alone.samples.size()));
    EXPECT_TRUE(std::equal(alone.samples.begin(), alone.samples.end(), beside.Data()));
  }
}

// With no threads to render on (the browser build), a background preload parses every recipe at
// once and leaves the clips in a queue: the frame loop renders them a slice at a time, and a clip
// played before its turn is rendered as it is played. Either way the same samples as alone.
TEST_F(AudioSilent, WithNoRenderThreadsTheFrameLoopRendersTheClipsInTurnOrWhenPlayed) {
  AudioSettings settings;
  settings.soundDir = std::string(FB_CONTENT_DIR) + "/sounds";
  settings.voices = 4;
  settings.renderThreads = 0;
  Audio::Init(settings);
  ASSERT_TRUE(Audio::PreloadAll(/*background=*/true).empty());
  const int queued = Audio::ClipsPending();
  ASSERT_GT(queued, 3);
  AudioClip kick = Audio::GetClip("kick");
  ASSERT_TRUE(kick.IsValid());
  EXPECT_FALSE(kick.IsReady()) << "nothing renders before the frame loop asks";

  EXPECT_EQ(Audio::RenderInPlace(0), queued - 1) << "a slice with no time left still renders one clip";
  VoiceId v = Audio::Play(kick);
  EXPECT_NE(v, 0u) << "played before its turn: rendered now";
  EXPECT_TRUE(kick.IsReady());
  EXPECT_EQ(Audio::ClipsPending(), queued - 2);
  int left = Audio::RenderInPlace(0);
  EXPECT_LT(left, queued - 1);
  Audio::WaitForClips();
  EXPECT_EQ(Audio::ClipsPending(), 0);
  EXPECT_EQ(Audio::RenderInPlace(1), 0);
  for (const char* name : {"music_play", "kick", "ouch1"}) {
    SCOPED_TRACE(name);
    AudioClip clip = Audio::GetClip(name);
    synth::Recipe r;
    std::string err;
    ASSERT_TRUE(synth::LoadRecipe(Audio::SoundDir(), name, r, err)) << err;
    synth::Rendered alone = synth::Render(r, Audio::Frequency());
    ASSERT_TRUE(clip.IsReady());
    ASSERT_EQ(clip.Samples(), static_cast<int>(alone.samples.size()));
    EXPECT_TRUE(std::equal(alone.samples.begin(), alone.samples.end(), clip.Data()));
  }

  // A broken recipe is still the preload's error, and shutting down leaves what was not reached
  // silent rather than waiting.
  Audio::ClearCache();
  settings.soundDir = _dir.string();
  Audio::Init(settings);
  std::vector<std::string> errors = Audio::PreloadAll(/*background=*/true);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("broken.json"), std::string::npos) << errors[0];
  AudioClip tone = Audio::GetClip("tone1");
  EXPECT_FALSE(tone.IsReady());
  Audio::Shutdown();
  EXPECT_EQ(Audio::RenderInPlace(1), 0);
  EXPECT_FALSE(tone.IsReady());
  EXPECT_TRUE(tone.data()->settled.load());
}

// Silent, playing a clip still rendering waits for it, so that what plays (and how long) never
// depends on the workers' speed; a clip whose render failed plays nothing and a loop of it holds
// its voice without sounding.
TEST_F(AudioSilent, PlayingAClipStillRenderingWaitsForItWhenSilent) {
  detail::ClipData data;
  data.name = "later";
  data.rate = Audio::Frequency();
  data.ready.store(false);
  data.settled.store(false);
  AudioClip clip(&data);
  ASSERT_TRUE(clip.IsValid());
  EXPECT_FALSE(clip.IsReady());
  EXPECT_EQ(clip.Samples(), 0);
  EXPECT_EQ(clip.Length(), 0.f);
  std::thread worker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    data.samples.assign(static_cast<size_t>(data.rate), int16_t{1000});  // one second
    data.ready.store(true, std::memory_order_release);
    data.settled.store(true, std::memory_order_release);
    data.settled.notify_all();
  });
  VoiceId v = Audio::Play(clip);
  worker.join();
  ASSERT_NE(v, 0u) << "waited for the clip";
  Advance(0.5);
  EXPECT_TRUE(Audio::IsPlaying(v));
  EXPECT_NEAR(Audio::Position(v), 0.5f, 1e-3f);
  Advance(0.6);
  EXPECT_FALSE(Audio::IsPlaying(v)) << "its whole second, then done";

  detail::ClipData failed;
  failed.name = "failed";
  failed.loop = true;
  failed.ready.store(false);
  AudioClip bad(&failed);
  EXPECT_EQ(Audio::Play(bad, {.loop = false}), 0u);
  VoiceId loop = Audio::Play(bad, {.loop = true});
  ASSERT_NE(loop, 0u);
  Advance(0.5);
  EXPECT_FLOAT_EQ(Audio::Position(loop), 0.f);
  int16_t out[2 * 256];
  Audio::MixInto(out, 256);
  EXPECT_TRUE(std::all_of(std::begin(out), std::end(out), [](int16_t x) { return x == 0; }));
  Audio::StopAll();
}

TEST_F(AudioSilent, StealsTheOldestOneShotBeforeAnyLoop) {
  AudioClip clip = Audio::GetClip("tone1");
  VoiceId loop = Audio::Play(clip, {.loop = true});
  VoiceId a = Audio::Play(clip);
  VoiceId b = Audio::Play(clip);
  VoiceId c = Audio::Play(clip);
  VoiceId d = Audio::Play(clip);  // five sounds on four voices
  ASSERT_NE(d, 0u);
  EXPECT_TRUE(Audio::IsAlive(loop));
  EXPECT_FALSE(Audio::IsAlive(a)) << "the oldest one-shot gives up its voice";
  EXPECT_TRUE(Audio::IsAlive(b) && Audio::IsAlive(c) && Audio::IsAlive(d));
  Audio::SetVolume(a, 0.f);  // the old id no longer reaches the voice now playing d
  EXPECT_TRUE(Audio::IsAlive(d));

  // Music is never stolen for an effect.
  Audio::StopAll();
  std::vector<VoiceId> music;
  for (int i = 0; i < 4; ++i) music.push_back(Audio::Play(clip, {.loop = true, .bus = AudioBus::Music}));
  EXPECT_EQ(Audio::Play(clip), 0u);
  for (VoiceId m : music) EXPECT_TRUE(Audio::IsAlive(m));
}

TEST(AudioService, CallsBeforeInitAreHarmlessAndVolumesClamp) {
  Audio::Shutdown();
  EXPECT_TRUE(Audio::IsSilent());
  EXPECT_EQ(Audio::Play(AudioClip()), 0u);
  Audio::SetMasterVolume(AudioBus::Music, 3.f);
  EXPECT_FLOAT_EQ(Audio::MasterVolume(AudioBus::Music), 1.f);
  Audio::SetMasterVolume(AudioBus::Effects, -1.f);
  EXPECT_FLOAT_EQ(Audio::MasterVolume(AudioBus::Effects), 0.f);
  Audio::SetMasterVolume(AudioBus::Effects, 1.f);
}

TEST(AudioService, MixesIntoARealDevice) {
  // SDL's disk driver is a real device that writes its output to a file: the mixer's output path
  // (resampling, gain, 16-bit stereo) runs exactly as on speakers.
  fs::path out = fs::temp_directory_path() / ("fb_audio_disk_" + std::to_string(::getpid()) + ".raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  Log::SetQuiet(true);
  AudioSettings s;
  s.soundDir = std::string(FB_CONTENT_DIR) + "/sounds";
  s.headless = true;
  Audio::Init(s);
  EXPECT_TRUE(Audio::IsSilent()) << "a headless run never opens a device";
  s.headless = false;
  Audio::Init(s);
  bool silent = Audio::IsSilent();
  if (!silent) {
    VoiceId v = Audio::Play(Audio::GetClip("saw"), {.volume = 0.8f, .pitch = 1.5f, .loop = true});
    EXPECT_NE(v, 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  Audio::Shutdown();
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Log::SetQuiet(false);
  if (silent) GTEST_SKIP() << "this SDL has no disk audio driver";
  std::ifstream in(out, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove(out);
  ASSERT_GT(bytes.size(), 4096u);
  const int16_t* smp = reinterpret_cast<const int16_t*>(bytes.data());
  size_t n = bytes.size() / 2;
  int peak = 0;
  bool stereoMatches = true;
  for (size_t i = 0; i + 1 < n; i += 2) {
    peak = std::max(peak, std::abs(static_cast<int>(smp[i])));
    stereoMatches = stereoMatches && smp[i] == smp[i + 1];
  }
  EXPECT_GT(peak, 3000) << "the loop should be clearly audible";
  EXPECT_LT(peak, 32767) << "and not clip";
  EXPECT_TRUE(stereoMatches);
}
