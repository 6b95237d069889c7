// Audio costs: rendering recipes (done once per clip, at load), mixing a device block with many
// voices (the device thread's whole job), and the main-thread calls the game makes per event.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/Synth.h"
#include "engine/core/Log.h"

using namespace engine;

namespace {

const std::string kSoundDir = std::string(FB_CONTENT_DIR) + "/sounds";

void BM_RenderRecipe(benchmark::State& state, const char* name) {
  synth::Recipe r;
  std::string err;
  if (!synth::LoadRecipe(kSoundDir, name, r, err)) {
    state.SkipWithError(err.c_str());
    return;
  }
  size_t samples = 0;
  for (auto _ : state) {
    synth::Rendered c = synth::Render(r, 44100);
    samples = c.samples.size();
    benchmark::DoNotOptimize(c.samples.data());
  }
  state.counters["clip_s"] = samples / 44100.0;
}
BENCHMARK_CAPTURE(BM_RenderRecipe, kick, "kick")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderRecipe, ouch1, "ouch1")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderRecipe, explosion, "explosion")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderRecipe, music_play, "music_play")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderRecipe, music_menu, "music_menu")->Unit(benchmark::kMillisecond);

struct SilentAudio {
  SilentAudio(int voices) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Log::SetQuiet(true);
    AudioSettings s;
    s.soundDir = kSoundDir;
    s.voices = voices;
    Audio::Init(s);
  }
  ~SilentAudio() { Audio::Shutdown(); }
};

// One 1024-frame device block (23 ms of sound) with N voices at assorted pitches.
void BM_MixBlock(benchmark::State& state) {
  int voices = static_cast<int>(state.range(0));
  SilentAudio audio(voices);
  const char* names[] = {"saw", "engine", "wind", "music_play"};
  for (int i = 0; i < voices; ++i)
    Audio::Play(Audio::GetClip(names[i % 4]), {.volume = 0.3f, .pitch = 0.8f + 0.05f * (i % 9), .loop = true});
  std::vector<int16_t> out(2 * 1024);
  for (auto _ : state) {
    Audio::MixInto(out.data(), 1024);
    benchmark::DoNotOptimize(out.data());
  }
  // Seconds of sound mixed per second of one core.
  state.counters["x_realtime"] = benchmark::Counter(1024.0 / 44100.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MixBlock)->Arg(4)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);

// Every shipped recipe, rendered on the worker threads (what loading pays once).
void BM_PreloadAll(benchmark::State& state) {
  SilentAudio audio(32);
  for (auto _ : state) {
    Audio::ClearCache();
    Audio::PreloadAll();
  }
}
BENCHMARK(BM_PreloadAll)->Unit(benchmark::kMillisecond)->Iterations(5);

// What a game event costs on the main thread: look a clip up, start it, ask whether it plays.
void BM_PlayOneShot(benchmark::State& state) {
  SilentAudio audio(32);
  for (auto _ : state) {
    AudioClip c = Audio::GetClip("kick");
    VoiceId v = Audio::Play(c, {.volume = 0.8f});
    benchmark::DoNotOptimize(Audio::IsPlaying(v));
  }
}
BENCHMARK(BM_PlayOneShot);

}  // namespace

BENCHMARK_MAIN();
