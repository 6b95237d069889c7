#pragma once
// The mixer service. Clips are rendered from their recipes on first use and kept; sounds play on
// a fixed pool of voices mixed in software into the device that SDL_mixer opens (pitch is a
// resampling step, so it can change while a loop plays). Without a device (none found,
// SDL_AUDIODRIVER=dummy, or headless runs) every call still works and voices advance in time
// with the frame loop's unscaled clock, so "is playing" means the same in both modes.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class AudioBus : uint8_t { Effects, Music };

namespace detail {
struct ClipData {
  std::string name;
  std::vector<int16_t> samples;  // mono; written once, before `ready`
  int rate = 44100;
  bool loop = false;
  float peak = 0, rms = 0;
  // False while a worker is still rendering the clip (samples, peak and rms not to be read).
  std::atomic<bool> ready{true};
  // True once the worker is done with it, rendered or failed (waited on, see Audio::Play).
  std::atomic<bool> settled{true};
  bool Ready() const { return ready.load(std::memory_order_acquire); }
};
}  // namespace detail

// A clip, by name. Cheap to copy; stays valid for the life of the process. A clip preloaded in the
// background is valid (its recipe parsed) before it is ready (rendered): until then it reads as
// empty and plays nothing.
class AudioClip {
 public:
  AudioClip() = default;
  explicit AudioClip(const detail::ClipData* data) : _d(data) {}

  bool IsValid() const { return _d != nullptr; }
  explicit operator bool() const { return IsValid(); }
  bool IsReady() const { return _d && _d->Ready(); }
  const std::string& Name() const;
  float Length() const;   // seconds at normal pitch; 0 when invalid or not ready
  int Samples() const { return IsReady() ? static_cast<int>(_d->samples.size()) : 0; }
  int Frequency() const { return _d ? _d->rate : 0; }
  bool IsLoop() const { return _d && _d->loop; }  // authored to loop without a seam
  const int16_t* Data() const { return IsReady() ? _d->samples.data() : nullptr; }
  float Peak() const { return IsReady() ? _d->peak : 0.f; }
  float Rms() const { return IsReady() ? _d->rms : 0.f; }
  bool operator==(const AudioClip& o) const { return _d == o._d; }
  const detail::ClipData* data() const { return _d; }

 private:
  const detail::ClipData* _d = nullptr;
};

// A playing sound: slot in the low byte, a generation above it. 0 is no voice.
using VoiceId = uint32_t;

struct VoiceParams {
  float volume = 1.f;
  float pitch = 1.f;  // playback-rate factor, clamped to [0.05, 8]
  bool loop = false;
  bool mute = false;
  AudioBus bus = AudioBus::Effects;
};

struct AudioSettings {
  std::string soundDir;    // empty: <content root>/sounds
  bool headless = false;  // never open a device
  int frequency = 44100;
  int voices = 32;        // 1..128
  // Threads that render the clips of a background preload: -1 a few, as the machine has; 0 none,
  // the frame loop renders them a slice at a time (RenderInPlace). The browser build has no
  // threads and always renders in place.
  int renderThreads = -1;
};

class Audio {
 public:
  // Opens the device; falls back to silent mode (with a log line) when there is none. Re-Init
  // shuts down first. Always succeeds.
  static void Init(const AudioSettings& settings = {});
  static void Shutdown();
  static bool IsInitialised();
  static bool IsSilent();  // true when no device is open (also before Init)
  static int Frequency();  // output rate (the rate clips are rendered at)
  static const std::string& SoundDir();
  static void SetSoundDir(const std::string& dir);

  // The clip <soundDir>/<name>.json, rendered once. A missing or malformed recipe logs one error
  // naming the file and field and gives an invalid clip (which plays nothing).
  static AudioClip GetClip(std::string_view name);
  // Renders the named clips now (e.g. while loading) so the first play does not wait. Clips
  // render in parallel on a few worker threads; errors are logged as for GetClip.
  // Returns the errors (each also logged once), empty when every clip rendered.
  static std::vector<std::string> Preload(const std::vector<std::string>& names);
  // Preloads every recipe in the sound directory (start-up fails on the errors it returns).
  // With `background`, every recipe is parsed now (its errors are returned as before) and the
  // clips render on worker threads while the caller goes on: with a device, a one-shot of a clip
  // not ready yet is skipped and a loop starts sounding when its clip is ready, so the game never
  // waits for them. Silent (headless), playing a clip waits for its render instead, so that what
  // is playing, and so the run, never depends on how fast the workers were. The browser build
  // has no threads: there the clips wait in a queue that the frame loop renders a slice at a
  // time (RenderInPlace), and a clip played before its turn is rendered at once.
  static std::vector<std::string> PreloadAll(bool background = false);
  // Clips of a background preload still rendering; WaitForClips waits until there are none.
  static int ClipsPending();
  static void WaitForClips();
  // With no render threads: renders queued clips, in order, until `seconds` have gone (at least
  // one clip when any is queued). Returns the clips still queued. Does nothing otherwise.
  static int RenderInPlace(double seconds);
  // Stops every voice and forgets rendered clips (tests, content reload).
  static void ClearCache();

  static void SetMasterVolume(AudioBus bus, float volume);  // clamped to [0, 1]
  static float MasterVolume(AudioBus bus);

  // Starts a clip on a free voice (stealing the oldest one-shot effect when all are busy).
  // Returns 0 when the clip is invalid, before Init, or when no voice can be had, and for a
  // one-shot of a clip not rendered yet (or that failed to render). A loop of a clip not rendered
  // yet takes its voice at once and starts from the beginning when the clip is ready. Silent, a
  // clip still rendering is waited for (see PreloadAll).
  static VoiceId Play(const AudioClip& clip, const VoiceParams& params = {});
  static void Stop(VoiceId id);
  static void StopAll();
  static void SetPaused(VoiceId id, bool paused);
  static void SetVolume(VoiceId id, float volume);
  static void SetPitch(VoiceId id, float pitch);
  static void SetMute(VoiceId id, bool mute);
  static void SetLoop(VoiceId id, bool loop);
  static bool IsPlaying(VoiceId id);  // sounding now (a paused voice is not playing)
  static bool IsAlive(VoiceId id);    // playing or paused
  static float Position(VoiceId id);  // seconds into the clip; 0 when not alive
  static int ActiveVoices();

  // Mixes `frames` frames of 16-bit interleaved stereo as the device would, advancing the voices.
  // For tools, tests and benchmarks in silent mode; while a device is open it mixes on its own
  // thread and this writes silence.
  static void MixInto(int16_t* stereo, int frames);
};

}  // namespace engine
