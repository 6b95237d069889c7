#include "engine/audio/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <filesystem>
#include <thread>

#include "engine/audio/Synth.h"
#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

constexpr int kMaxVoices = 128;
constexpr int kBlockFrames = 1024;

struct Voice {
  const detail::ClipData* clip = nullptr;
  double pos = 0;      // in clip samples
  double step = 1;     // clip samples per output frame at pitch 1
  float volume = 1, pitch = 1;
  float gain = 0;      // last gain mixed, ramped towards the target each block
  bool active = false, loop = false, paused = false, mute = false;
  AudioBus bus = AudioBus::Effects;
  uint32_t generation = 0;
  uint64_t order = 0;  // start order, for stealing the oldest
};

struct Backlog;

struct State {
  bool initialised = false;
  bool silent = true;
  bool sdlAudio = false;  // we initialised SDL's audio subsystem
  bool mixerOpen = false;
  int rate = 44100;
  std::string soundDir;  // empty until set: <content root>/sounds
  float master[2] = {1.f, 1.f};
  Voice voices[kMaxVoices];
  int voiceCount = 32;
  uint64_t nextOrder = 1;
  double lastClock = 0;
  std::mutex mutex;  // voices and master volumes, shared with the device thread
  float mixBuf[kBlockFrames];
  float limiterGain = 1.f;       // the output limiter: drops at once on a peak, recovers slowly
  float limiterRelease = 1e-4f;  // per-frame recovery towards 1 (about 0.2 s)
  std::mutex clipsMutex;  // the cache may be asked from a loading thread
  std::map<std::string, std::unique_ptr<detail::ClipData>, std::less<>> clips;  // null: failed
  // A background preload: its workers and what they render (see Audio::PreloadAll).
  std::vector<std::thread> workers;
  std::atomic<bool> stopWorkers{false};
  std::atomic<int> pending{0};
#if defined(__EMSCRIPTEN__)
  int renderThreads = 0;  // no threads here
#else
  int renderThreads = -1;
#endif
  // A background preload with no threads to render on: the frame loop works through it.
  std::shared_ptr<Backlog> inPlace;
  ~State();
};

State& S() {
  static State s;
  return s;
}

void StopWorkers(State& s);
State::~State() { StopWorkers(*this); }

const std::string kEmpty;

float SoftClip(float x) {
  float a = std::fabs(x);
  if (a <= 0.8f) return x;
  float y = 0.8f + 0.2f * std::tanh((a - 0.8f) / 0.2f);
  return x < 0 ? -y : y;
}

// Advances one voice by `frames` output frames without mixing (silent mode).
void Skip(Voice& v, double frames) {
  if (!v.active || v.paused || !v.clip->Ready()) return;
  double len = static_cast<double>(v.clip->samples.size());
  v.pos += frames * v.step * v.pitch;
  if (v.pos >= len) {
    if (v.loop && len > 0) v.pos = std::fmod(v.pos, len);
    else v.active = false;
  }
}

// Silent mode keeps time with the frame loop's unscaled clock. Called with the lock held.
void AdvanceSilent(State& s) {
  if (!s.silent) return;
  double now = Time::unscaledTime;
  double dt = now - s.lastClock;
  s.lastClock = now;
  if (dt <= 0) return;
  double frames = dt * s.rate;
  for (int i = 0; i < s.voiceCount; ++i) Skip(s.voices[i], frames);
}

void MixBlock(State& s, int16_t* out, int frames) {
  std::fill(s.mixBuf, s.mixBuf + frames, 0.f);
  for (int vi = 0; vi < s.voiceCount; ++vi) {
    Voice& v = s.voices[vi];
    if (!v.active || v.paused || !v.clip->Ready()) continue;
    const int16_t* d = v.clip->samples.data();
    const size_t len = v.clip->samples.size();
    float target = v.mute ? 0.f : v.volume * s.master[static_cast<int>(v.bus)];
    float g = v.gain, dg = (target - g) / frames;
    double step = v.step * v.pitch;
    for (int i = 0; i < frames; ++i) {
      size_t i0 = static_cast<size_t>(v.pos);
      double frac = v.pos - static_cast<double>(i0);
      size_t i1 = i0 + 1;
      float b = i1 < len ? d[i1] : (v.loop ? d[0] : 0.f);
      float a = d[i0];
      g += dg;
      s.mixBuf[i] += (a + static_cast<float>((b - a) * frac)) * g;
      v.pos += step;
      if (v.pos >= static_cast<double>(len)) {
        if (v.loop) {
          v.pos -= static_cast<double>(len);
          if (v.pos >= static_cast<double>(len)) v.pos = 0;
        } else {
          v.active = false;
          break;
        }
      }
    }
    v.gain = target;
  }
  // Layered big moments can sum past full scale: a limiter with an instant attack holds the
  // peaks under 0.9 and lets go over about 0.2 s; the soft clip rounds off what is left.
  for (int i = 0; i < frames; ++i) {
    float x = s.mixBuf[i] * (1.f / 32768.f);
    float a = std::fabs(x);
    if (a * s.limiterGain > 0.9f) s.limiterGain = 0.9f / a;
    x = SoftClip(x * s.limiterGain);
    s.limiterGain += (1.f - s.limiterGain) * s.limiterRelease;
    int16_t smp = static_cast<int16_t>(std::lround(x * 32767.f));
    out[2 * i] = smp;
    out[2 * i + 1] = smp;
  }
}

void DeviceHook(void*, Uint8* stream, int len) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  int16_t* out = reinterpret_cast<int16_t*>(stream);
  int frames = len / 4;  // 16-bit stereo
  while (frames > 0) {
    int n = std::min(frames, kBlockFrames);
    MixBlock(s, out, n);
    out += 2 * n;
    frames -= n;
  }
}

Voice* Find(State& s, VoiceId id) {
  if (id == 0) return nullptr;
  uint32_t slot = id & 0xffu;
  if (static_cast<int>(slot) >= s.voiceCount) return nullptr;
  Voice& v = s.voices[slot];
  if (!v.active || v.generation != (id >> 8)) return nullptr;
  return &v;
}

float ClampPitch(float p) { return std::isfinite(p) ? std::clamp(p, 0.05f, 8.f) : 1.f; }
float ClampVolume(float v) { return std::isfinite(v) ? std::clamp(v, 0.f, 4.f) : 0.f; }

}  // namespace

const std::string& AudioClip::Name() const { return _d ? _d->name : kEmpty; }

float AudioClip::Length() const {
  return IsReady() && _d->rate > 0 ? static_cast<float>(_d->samples.size()) / static_cast<float>(_d->rate) : 0.f;
}

void Audio::Init(const AudioSettings& settings) {
  if (S().initialised) Shutdown();
  State& s = S();
  s.soundDir = settings.soundDir;
  s.rate = std::clamp(settings.frequency, 8000, 96000);
  s.voiceCount = std::clamp(settings.voices, 1, kMaxVoices);
#if !defined(__EMSCRIPTEN__)
  s.renderThreads = settings.renderThreads;
#endif
  s.limiterGain = 1.f;
  s.limiterRelease = static_cast<float>(1.0 - std::exp(-1.0 / (0.2 * s.rate)));
  s.silent = true;
  s.lastClock = Time::unscaledTime;
  s.initialised = true;

  const char* driver = std::getenv("SDL_AUDIODRIVER");
  if (settings.headless) {
    Log::Info("audio: headless, playing silently");
    return;
  }
  if (driver && std::strcmp(driver, "dummy") == 0) {
    Log::Info("audio: dummy driver, playing silently");
    return;
  }
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      Log::Warning(std::string("audio: no audio (") + SDL_GetError() + "), playing silently");
      return;
    }
    s.sdlAudio = true;
  }
  const char* current = SDL_GetCurrentAudioDriver();
  if (current && std::strcmp(current, "dummy") == 0) {
    // SDL fell back to its do-nothing driver: keep time with the game clock instead.
    Log::Info("audio: only the dummy driver is available, playing silently");
    if (s.sdlAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.sdlAudio = false;
    return;
  }
  // No format changes allowed: SDL converts, and the hook always sees 16-bit stereo at our rate.
  if (Mix_OpenAudioDevice(s.rate, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
    Log::Warning(std::string("audio: cannot open a device (") + Mix_GetError() + "), playing silently");
    if (s.sdlAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.sdlAudio = false;
    return;
  }
  s.mixerOpen = true;
  Mix_AllocateChannels(0);
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.silent = false;
  }
  Mix_HookMusic(&DeviceHook, nullptr);
  Log::Info(std::string("audio: playing through ") + (SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?"));
}

void Audio::Shutdown() {
  State& s = S();
  StopWorkers(s);  // a clip being rendered is finished first
  if (!s.initialised) return;
  if (s.mixerOpen) {
    Mix_HookMusic(nullptr, nullptr);
    Mix_CloseAudio();
    s.mixerOpen = false;
  }
  if (s.sdlAudio) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.sdlAudio = false;
  }
  std::lock_guard<std::mutex> lock(s.mutex);
  for (Voice& v : s.voices) v.active = false;
  s.silent = true;
  s.initialised = false;
}

bool Audio::IsInitialised() { return S().initialised; }
bool Audio::IsSilent() { return S().silent; }
int Audio::Frequency() { return S().rate; }
const std::string& Audio::SoundDir() {
  State& s = S();
  if (s.soundDir.empty()) s.soundDir = (Content::Root() / "sounds").string();
  return s.soundDir;
}
void Audio::SetSoundDir(const std::string& dir) { S().soundDir = dir; }

namespace {

struct RenderJob {
  std::string name;
  std::unique_ptr<detail::ClipData> data;  // null on failure
  std::string error;
  synth::Recipe recipe;
};

// Reads and parses one recipe (no shared state: any thread). False with `error` set on failure.
bool ParseJob(RenderJob& job, const std::string& dir) {
  if (!synth::IsValidClipName(job.name)) {
    job.error = "audio: bad clip name \"" + job.name + "\"";
    return false;
  }
  std::string error;
  if (!synth::LoadRecipe(dir, job.name, job.recipe, error)) {
    job.error = "audio: " + error;
    return false;
  }
  return true;
}

// Renders a parsed recipe into `out` (its samples, peak and rms; not `ready`).
bool RenderInto(const synth::Recipe& recipe, const std::string& name, int rate, detail::ClipData& out,
                std::string& error) {
  synth::Rendered r = synth::Render(recipe, rate);
  if (r.samples.empty()) {
    error = "audio: " + name + " renders to nothing";
    return false;
  }
  out.samples = std::move(r.samples);
  out.rate = r.rate;
  out.loop = r.loop;
  out.peak = r.peak;
  out.rms = r.rms;
  return true;
}

// Loads and renders one clip; touches no shared state, so jobs can run on any thread.
void RunJob(RenderJob& job, const std::string& dir, int rate) {
  if (!ParseJob(job, dir)) return;
  auto data = std::make_unique<detail::ClipData>();
  data->name = job.name;
  if (RenderInto(job.recipe, job.name, rate, *data, job.error)) job.data = std::move(data);
}

// Stores a finished job (unless another thread got there first) and logs its error once.
const detail::ClipData* Keep(State& s, RenderJob& job) {
  std::lock_guard<std::mutex> lock(s.clipsMutex);
  auto [pos, inserted] = s.clips.emplace(job.name, std::move(job.data));
  if (inserted && !job.error.empty()) Log::Error(job.error);
  return pos->second.get();
}

// Workers beside the frame loop: not in the browser build, which has no threads.
unsigned WorkerThreads(size_t jobs) {
#if defined(__EMSCRIPTEN__)
  (void)jobs;
  return 1;
#else
  if (S().renderThreads == 0) return 1;
  unsigned most = S().renderThreads > 0 ? static_cast<unsigned>(S().renderThreads) : 4u;
  return static_cast<unsigned>(std::min<size_t>({jobs, std::max(1u, std::thread::hardware_concurrency()), most}));
#endif
}

// The clips of a background preload, parsed, each with the (not yet ready) clip it renders into,
// in the order they are rendered.
struct Backlog {
  std::vector<RenderJob> jobs;
  std::vector<detail::ClipData*> targets;  // per job; null: nothing to render
  std::vector<size_t> order;
  std::atomic<size_t> next{0};
};

// Renders job i of the backlog into its clip and settles it (ready unless the render failed).
void RenderBacklogJob(State& s, Backlog& b, size_t i) {
  RenderJob& j = b.jobs[i];
  detail::ClipData* d = b.targets[i];
  std::string error;
  if (RenderInto(j.recipe, j.name, s.rate, *d, error)) d->ready.store(true, std::memory_order_release);
  else Log::Error(error);  // stays silent: never ready
  d->settled.store(true, std::memory_order_release);
  d->settled.notify_all();
  --s.pending;
}

// With no threads: the clip asked for now is rendered now, ahead of its turn.
void RenderInPlaceNow(State& s, const detail::ClipData* d) {
  if (!s.inPlace || d->settled.load(std::memory_order_acquire)) return;
  Backlog& b = *s.inPlace;
  for (size_t i = 0; i < b.targets.size(); ++i)
    if (b.targets[i] == d) {
      RenderBacklogJob(s, b, i);
      return;
    }
}

// Clips a stopped preload did not reach stay silent (settled, never ready).
void StopWorkers(State& s) {
  s.stopWorkers = true;
  for (std::thread& t : s.workers) t.join();
  s.workers.clear();
  s.stopWorkers = false;
  s.pending = 0;
  s.inPlace.reset();
  std::lock_guard<std::mutex> lock(s.clipsMutex);
  for (auto& [name, d] : s.clips)
    if (d && !d->settled.load(std::memory_order_acquire)) {
      d->settled.store(true, std::memory_order_release);
      d->settled.notify_all();
    }
}

}  // namespace

AudioClip Audio::GetClip(std::string_view name) {
  State& s = S();
  {
    std::lock_guard<std::mutex> lock(s.clipsMutex);
    auto it = s.clips.find(name);
    if (it != s.clips.end()) return AudioClip(it->second.get());
  }
  RenderJob job{std::string(name), nullptr, {}, {}};
  RunJob(job, SoundDir(), s.rate);
  return AudioClip(Keep(s, job));
}

std::vector<std::string> Audio::Preload(const std::vector<std::string>& names) {
  State& s = S();
  std::vector<RenderJob> jobs;
  {
    std::lock_guard<std::mutex> lock(s.clipsMutex);
    for (const std::string& n : names) {
      bool queued = false;
      for (const RenderJob& j : jobs) queued = queued || j.name == n;
      if (!queued && s.clips.find(n) == s.clips.end()) jobs.push_back({n, nullptr, {}, {}});
    }
  }
  const std::string dir = SoundDir();
  const int rate = s.rate;
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < jobs.size(); i = next++) RunJob(jobs[i], dir, rate);
  };
  const size_t threads = WorkerThreads(jobs.size());  // the browser build: the clips render here
  std::vector<std::thread> pool;
  for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  std::vector<std::string> errors;
  for (RenderJob& j : jobs) {  // in the order asked, so logs read the same every run
    if (!j.error.empty()) errors.push_back(j.error);
    Keep(s, j);
  }
  return errors;
}

std::vector<std::string> Audio::PreloadAll(bool background) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(SoundDir(), ec)) {
    if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
  }
  if (ec) {
    std::string msg = "audio: cannot list " + SoundDir() + ": " + ec.message();
    Log::Error(msg);
    return {msg};
  }
  std::sort(names.begin(), names.end());
  if (!background || (S().renderThreads != 0 && WorkerThreads(names.size()) <= 1)) return Preload(names);

  // Parse every recipe here, so a broken one fails the start as before; render on workers (or,
  // with no threads, a slice per frame).
  State& s = S();
  StopWorkers(s);
  const std::string dir = SoundDir();
  auto backlog = std::make_shared<Backlog>();
  std::vector<RenderJob>& jobs = backlog->jobs;
  {
    std::lock_guard<std::mutex> lock(s.clipsMutex);
    for (const std::string& n : names)
      if (s.clips.find(n) == s.clips.end()) jobs.push_back({n, nullptr, {}, {}});
  }
  std::vector<std::string> errors;
  for (RenderJob& j : jobs) {
    if (ParseJob(j, dir)) {
      j.data = std::make_unique<detail::ClipData>();
      j.data->name = j.name;
      j.data->rate = s.rate;
      j.data->loop = j.recipe.loop;
      j.data->ready.store(false, std::memory_order_relaxed);
      j.data->settled.store(false, std::memory_order_relaxed);
    } else {
      errors.push_back(j.error);
      Log::Error(j.error);
    }
    // The clip is valid (not ready) from now on; a failed recipe is remembered as a failure.
    detail::ClipData* target = j.data.get();
    std::lock_guard<std::mutex> lock(s.clipsMutex);
    if (!s.clips.try_emplace(j.name, std::move(j.data)).second) target = nullptr;  // someone else rendered it
    backlog->targets.push_back(target);
  }
  // The music first: a loop takes longest to render.
  std::vector<size_t>& order = backlog->order;
  for (size_t i = 0; i < jobs.size(); ++i)
    if (backlog->targets[i]) order.push_back(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return jobs[a].recipe.isMusic && !jobs[b].recipe.isMusic; });
  s.pending = static_cast<int>(order.size());
  if (s.renderThreads == 0) {
    s.inPlace = backlog;
    return errors;
  }
  auto work = [&s, backlog] {
    Backlog& b = *backlog;
    for (size_t k = b.next++; k < b.order.size() && !s.stopWorkers; k = b.next++) RenderBacklogJob(s, b, b.order[k]);
  };
  for (unsigned t = 0; t < WorkerThreads(order.size()); ++t) s.workers.emplace_back(work);
  return errors;
}

int Audio::ClipsPending() { return S().pending.load(); }

void Audio::WaitForClips() {
  State& s = S();
  for (std::thread& t : s.workers) t.join();
  s.workers.clear();
  while (RenderInPlace(1e9) > 0) {
  }
}

int Audio::RenderInPlace(double seconds) {
  State& s = S();
  if (!s.inPlace) return 0;
  Backlog& b = *s.inPlace;
  auto start = std::chrono::steady_clock::now();
  while (b.next < b.order.size()) {
    size_t i = b.order[b.next++];
    if (!b.targets[i]->settled.load(std::memory_order_acquire)) RenderBacklogJob(s, b, i);
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= seconds) break;
  }
  int left = static_cast<int>(b.order.size() - b.next);
  if (left == 0) s.inPlace.reset();
  return left;
}

void Audio::ClearCache() {
  State& s = S();
  StopWorkers(s);
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    for (Voice& v : s.voices) v.active = false;
  }
  std::lock_guard<std::mutex> lock(s.clipsMutex);
  s.clips.clear();
}

void Audio::SetMasterVolume(AudioBus bus, float volume) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.master[static_cast<int>(bus)] = std::isfinite(volume) ? std::clamp(volume, 0.f, 1.f) : 0.f;
}

float Audio::MasterVolume(AudioBus bus) { return S().master[static_cast<int>(bus)]; }

VoiceId Audio::Play(const AudioClip& clip, const VoiceParams& params) {
  State& s = S();
  if (!s.initialised || !clip.IsValid()) return 0;
  // With no threads the clip is rendered now. Silent, nobody hears the wait, and the run must not
  // depend on the workers' speed.
  if (!clip.IsReady()) RenderInPlaceNow(s, clip.data());
  if (!clip.IsReady() && s.silent) clip.data()->settled.wait(false, std::memory_order_acquire);
  if (!params.loop && !clip.IsReady()) return 0;  // still rendering: a one-shot late is worse than none
  std::lock_guard<std::mutex> lock(s.mutex);
  AdvanceSilent(s);
  int slot = -1;
  for (int i = 0; i < s.voiceCount && slot < 0; ++i)
    if (!s.voices[i].active) slot = i;
  if (slot < 0) {
    // All busy: take the oldest one-shot effect, then the oldest effect of any kind.
    uint64_t best = UINT64_MAX;
    for (int pass = 0; pass < 2 && slot < 0; ++pass) {
      for (int i = 0; i < s.voiceCount; ++i) {
        const Voice& v = s.voices[i];
        if (v.bus != AudioBus::Effects || (pass == 0 && v.loop)) continue;
        if (v.order < best) {
          best = v.order;
          slot = i;
        }
      }
    }
    if (slot < 0) return 0;
  }
  Voice& v = s.voices[slot];
  v.clip = clip.data();
  v.pos = 0;
  v.step = static_cast<double>(v.clip->rate) / s.rate;
  v.volume = ClampVolume(params.volume);
  v.pitch = ClampPitch(params.pitch);
  v.loop = params.loop;
  v.mute = params.mute;
  v.gain = v.mute ? 0.f : v.volume * s.master[static_cast<int>(params.bus)];
  v.paused = false;
  v.bus = params.bus;
  v.active = true;
  v.order = s.nextOrder++;
  v.generation = (v.generation + 1) & 0xffffffu;
  if (v.generation == 0) v.generation = 1;
  return (v.generation << 8) | static_cast<uint32_t>(slot);
}

void Audio::Stop(VoiceId id) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (Voice* v = Find(s, id)) v->active = false;
}

void Audio::StopAll() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (Voice& v : s.voices) v.active = false;
}

void Audio::SetPaused(VoiceId id, bool paused) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  AdvanceSilent(s);
  if (Voice* v = Find(s, id)) v->paused = paused;
}

void Audio::SetVolume(VoiceId id, float volume) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (Voice* v = Find(s, id)) v->volume = ClampVolume(volume);
}

void Audio::SetPitch(VoiceId id, float pitch) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  AdvanceSilent(s);
  if (Voice* v = Find(s, id)) v->pitch = ClampPitch(pitch);
}

void Audio::SetMute(VoiceId id, bool mute) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (Voice* v = Find(s, id)) v->mute = mute;
}

void Audio::SetLoop(VoiceId id, bool loop) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  AdvanceSilent(s);
  if (Voice* v = Find(s, id)) v->loop = loop;
}

bool Audio::IsPlaying(VoiceId id) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  AdvanceSilent(s);
  Voice* v = Find(s, id);
  return v && !v->paused;
}

bool Audio::IsAlive(VoiceId id) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  AdvanceSilent(s);
  return Find(s, id) != nullptr;
}

float Audio::Position(VoiceId id) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  AdvanceSilent(s);
  Voice* v = Find(s, id);
  return v ? static_cast<float>(v->pos / v->clip->rate) : 0.f;
}

int Audio::ActiveVoices() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  AdvanceSilent(s);
  int n = 0;
  for (int i = 0; i < s.voiceCount; ++i) n += s.voices[i].active ? 1 : 0;
  return n;
}

void Audio::MixInto(int16_t* stereo, int frames) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.silent) {
    std::fill(stereo, stereo + 2 * static_cast<size_t>(std::max(frames, 0)), int16_t{0});
    return;
  }
  AdvanceSilent(s);
  while (frames > 0) {
    int n = std::min(frames, kBlockFrames);
    MixBlock(s, stereo, n);
    stereo += 2 * n;
    frames -= n;
  }
}

}  // namespace engine
