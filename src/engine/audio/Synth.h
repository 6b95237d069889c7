#pragma once
// The sound synthesiser. Every clip of the game is a text recipe (content/sounds/<name>.json):
// layers of oscillators and noise shaped by envelopes, pitch sweeps, filters, formant banks,
// drive and bit crushing, then effects on the mix (delay, reverb, filters). A recipe with a
// "music" block is a loop written as note lists for instruments that are themselves recipes.
// Rendering is deterministic: noise comes from seeded streams.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::synth {

// A value over time: a constant or points (seconds, value) joined by straight lines (in log
// space for frequencies). Before the first point it holds the first value, after the last the
// last value.
struct Curve {
  std::vector<std::pair<float, float>> points;  // sorted by time, at least one
  bool logScale = false;

  static Curve Constant(float v) { return Curve{{{0.f, v}}, false}; }
  bool IsConstant() const { return points.size() == 1; }
  float At(float t, size_t& cursor) const;
};

enum class Wave { Sine, Square, Saw, Triangle, Noise, Brown };
enum class FilterType { Lowpass, Highpass, Bandpass };

struct Filter {
  FilterType type = FilterType::Lowpass;
  Curve cutoff = Curve::Constant(1000.f);
  float q = 0.707f;
};

struct Formant {
  Curve freq = Curve::Constant(800.f);
  float q = 6.f;
  float gain = 1.f;
};

struct Envelope {
  float attack = 0.002f;
  float hold = 0.f;
  float decay = 0.25f;   // seconds to fall 60 dB towards the sustain level
  float sustain = 0.f;   // 0..1
  float release = 0.05f; // seconds to fall 60 dB after the gate closes
};

struct Layer {
  Wave wave = Wave::Sine;
  bool relative = false;     // frequency is a ratio of the note's frequency (instruments)
  Curve freq = Curve::Constant(440.f);
  Curve duty = Curve::Constant(0.5f);
  float start = 0.f;         // seconds after the clip (or note) starts
  float length = -1.f;       // gate length in seconds; < 0: the envelope alone decides
  float gain = 1.f;
  Envelope env;
  float vibratoRate = 0.f, vibratoDepth = 0.f;  // Hz, semitones
  float tremoloRate = 0.f, tremoloDepth = 0.f;  // Hz, 0..1
  float fmRatio = 0.f;       // sine modulator at freq x ratio (0: none)
  Curve fmIndex = Curve::Constant(0.f);
  std::vector<Formant> formants;  // parallel band-pass bank (a voice)
  std::vector<Filter> filters;    // in series
  float drive = 0.f;         // tanh drive; 0: clean
  int crushBits = 0;         // 0: off
  float crushRate = 0.f;     // sample-and-hold rate in Hz; 0: off
};

enum class EffectType { Delay, Reverb, Filter, Drive };

struct Effect {
  EffectType type = EffectType::Delay;
  float time = 0.2f, feedback = 0.3f, mix = 0.25f, tone = 6000.f;  // delay
  float size = 0.5f, damp = 0.4f;                                  // reverb (uses mix)
  Filter filter;                                                   // filter
  float drive = 1.f;                                               // drive
};

struct Instrument {
  std::vector<Layer> layers;
  float rootHz = 261.625565f;  // a note at this pitch plays absolute-frequency layers unchanged
  float gain = 1.f;
};

struct NoteEvent {
  double beat = 0;      // start
  double beats = 0;     // gate length
  float hz = 0;         // 0: an unpitched hit
  float velocity = 1;
};

struct Track {
  std::string instrument;
  float gain = 1.f;
  std::vector<NoteEvent> notes;  // already repeated over the whole loop
};

struct Music {
  float tempo = 120.f;
  int beatsPerBar = 4;
  int bars = 4;
  std::map<std::string, Instrument> instruments;
  std::vector<Track> tracks;
  double Beats() const { return static_cast<double>(beatsPerBar) * bars; }
};

struct Recipe {
  std::string name;
  uint64_t seed = 1;
  float length = -1.f;   // seconds; < 0: from the layers (required for loops)
  bool loop = false;
  bool instrument = false;  // layers follow a note; played alone it sounds C4 for half a second
  float peakDb = -3.f;   // the rendered clip is scaled so its peak sits here
  float gain = 1.f;      // applied after normalising (quieter clips stay quieter)
  std::vector<Layer> layers;
  std::vector<Effect> effects;
  bool isMusic = false;
  Music music;
};

// Parses a recipe. `label` names the source in messages ("content/sounds/kick.json"). On error
// returns false and sets `error` to "<label>: <field path>: <problem>". An instrument given by
// name is the recipe <soundDir>/<name>.json (its layers become the instrument).
bool ParseRecipe(std::string_view label, std::string_view text, Recipe& out, std::string& error,
                 const std::string& soundDir = {}, int depth = 0);

// Reads <soundDir>/<name>.json and parses it. Names are lower-case letters, digits and '_'.
bool LoadRecipe(const std::string& soundDir, const std::string& name, Recipe& out,
                std::string& error, int depth = 0);
bool IsValidClipName(std::string_view name);

struct Rendered {
  std::vector<int16_t> samples;  // mono
  int rate = 44100;
  bool loop = false;
  float peak = 0;  // 0..1 of full scale, after conversion
  float rms = 0;
};

// Renders a parsed recipe at `rate` Hz.
Rendered Render(const Recipe& recipe, int rate = 44100);

// Writes mono 16-bit PCM as a WAV file (tools and tests).
bool WriteWav(const std::string& path, const Rendered& clip);

}  // namespace engine::synth
