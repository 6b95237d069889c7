// Recipe parsing. Every field is checked for type and range, unknown fields are refused (they are
// nearly always typos), and each message names the file and the field.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <sstream>

#include "engine/audio/Synth.h"
#include "engine/core/FileText.h"
#include "engine/core/JsonText.h"

namespace engine::synth {
namespace {

using Json = nlohmann::json;

// Used both as the longest time a field may name and as the cap on a music loop's computed
// duration, so raising it loosens the envelope, curve and layer timing limits together.
constexpr float kMaxSeconds = 60.f;
constexpr size_t kMaxLayers = 64;
constexpr size_t kMaxPoints = 256;
constexpr size_t kMaxNotes = 8192;
// Stops instrument references from recursing without end. A music recipe that names itself as an
// instrument is parsed again at depths 1 to 4, and the next reference is refused.
constexpr int kMaxDepth = 4;

// Thrown by Ctx::Error and caught in ParseRecipe, so the helpers in between need no error returns.
// It does not derive from std::exception, so a handler for that type would miss it.
struct Fail {
  std::string message;
};

// Carried by reference through the parse functions of one recipe. A nested instrument file gets
// its own Ctx, with its own label and a depth one higher.
class Ctx {
 public:
  Ctx(std::string_view label, std::string soundDir, int depth)
      : label(label), soundDir(std::move(soundDir)), depth(depth) {}

  // A view, not a copy: the text behind it has to outlive the Ctx. ParseRecipe meets this because
  // the Ctx lives inside the call that received the label.
  std::string_view label;
  std::string soundDir;
  int depth;

  // Being noreturn matters to the callers: they dereference iterators straight after a failed
  // check has called this, and ParseWave ends with it instead of a return.
  [[noreturn]] void Error(const std::string& path, const std::string& what) const {
    throw Fail{std::string(label) + ": " + (path.empty() ? std::string("(top)") : path) + ": " + what};
  }
};

// Builds the dotted field path used in messages. With Index it yields paths such as
// "layers[2].env.decay"; an empty parent path means the top of the recipe, so no leading dot is
// added.
std::string Join(const std::string& path, const std::string& key) {
  return path.empty() ? key : path + "." + key;
}
std::string Index(const std::string& path, size_t i) { return path + "[" + std::to_string(i) + "]"; }

// Checks that j is an object before looking at its keys, so callers can use find on it afterwards.
// A new recipe field has to be added to the list passed here as well as read, or it is refused as
// unknown.
void Expect(const Ctx& c, const Json& j, const std::string& path, std::initializer_list<const char*> keys) {
  if (!j.is_object()) c.Error(path, "expected an object");
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool known = false;
    for (const char* k : keys) known = known || it.key() == k;
    if (!known) c.Error(Join(path, it.key()), "unknown field");
  }
}

float Number(const Ctx& c, const Json& j, const std::string& path, float lo, float hi) {
  if (!j.is_number()) c.Error(path, "expected a number");
  // The range test runs on the double, before narrowing, so a value too large for a float is
  // refused rather than converted.
  double v = j.get<double>();
  if (!std::isfinite(v) || v < lo || v > hi) {
    std::ostringstream os;
    os << "must be between " << lo << " and " << hi;
    c.Error(path, os.str());
  }
  return static_cast<float>(v);
}

// The default is returned without a range check. Callers use that for markers outside the range: a
// layer's length defaults to -1 although a written value has to be at least 0.
float Opt(const Ctx& c, const Json& obj, const std::string& path, const char* key, float def, float lo,
          float hi) {
  auto it = obj.find(key);
  if (it == obj.end()) return def;
  return Number(c, *it, Join(path, key), lo, hi);
}

bool OptBool(const Ctx& c, const Json& obj, const std::string& path, const char* key, bool def) {
  auto it = obj.find(key);
  if (it == obj.end()) return def;
  if (!it->is_boolean()) c.Error(Join(path, key), "expected true or false");
  return it->get<bool>();
}

std::string String(const Ctx& c, const Json& j, const std::string& path) {
  if (!j.is_string()) c.Error(path, "expected a string");
  return j.get<std::string>();
}

// Accepts a bare number, which becomes a single point at time 0, or a list of points. The limits
// lo and hi apply to the values; times are limited to 0..kMaxSeconds.
Curve ParseCurve(const Ctx& c, const Json& j, const std::string& path, float lo, float hi, bool logScale) {
  Curve curve;
  curve.logScale = logScale;
  curve.points.clear();
  if (j.is_number()) {
    curve.points.push_back({0.f, Number(c, j, path, lo, hi)});
    return curve;
  }
  if (!j.is_array() || j.empty()) c.Error(path, "expected a number or a list of [seconds, value] points");
  if (j.size() > kMaxPoints) c.Error(path, "too many points");
  for (size_t i = 0; i < j.size(); ++i) {
    const Json& p = j[i];
    std::string pp = Index(path, i);
    if (!p.is_array() || p.size() != 2) c.Error(pp, "expected [seconds, value]");
    float t = Number(c, p[0], pp + "[0]", 0.f, kMaxSeconds);
    float v = Number(c, p[1], pp + "[1]", lo, hi);
    // Two points may share a time, since only a step backwards is refused. The cursor-based lookup
    // in Curve relies on this order.
    if (!curve.points.empty() && t < curve.points.back().first) c.Error(pp, "points must be in time order");
    curve.points.push_back({t, v});
  }
  // A logarithm needs positive values, so one zero point turns the whole curve linear: [[0, 800],
  // [0.1, 0]] is joined linearly, while [[0, 800], [0.1, 200]] keeps the log scale.
  if (logScale) {
    for (auto& p : curve.points) {
      if (p.second <= 0.f) curve.logScale = false;  // a sweep through 0 Hz is linear
    }
  }
  return curve;
}

Wave ParseWave(const Ctx& c, const Json& j, const std::string& path) {
  std::string s = String(c, j, path);
  if (s == "sine") return Wave::Sine;
  if (s == "square") return Wave::Square;
  if (s == "saw") return Wave::Saw;
  if (s == "triangle") return Wave::Triangle;
  if (s == "noise") return Wave::Noise;
  if (s == "brown") return Wave::Brown;
  c.Error(path, "unknown wave \"" + s + "\" (sine, square, saw, triangle, noise, brown)");
}

// allowTypeKey decides just whether the field check runs here; "type" is read either way.
// ParseEffect passes false because it has already checked the same three fields, including that j
// is an object.
Filter ParseFilter(const Ctx& c, const Json& j, const std::string& path, bool allowTypeKey) {
  if (allowTypeKey) {
    Expect(c, j, path, {"type", "cutoff", "q"});
  }
  Filter f;
  auto t = j.find("type");
  if (t == j.end()) c.Error(Join(path, "type"), "missing");
  std::string s = String(c, *t, Join(path, "type"));
  if (s == "lowpass") f.type = FilterType::Lowpass;
  else if (s == "highpass") f.type = FilterType::Highpass;
  else if (s == "bandpass") f.type = FilterType::Bandpass;
  else c.Error(Join(path, "type"), "unknown filter \"" + s + "\" (lowpass, highpass, bandpass)");
  auto cut = j.find("cutoff");
  if (cut == j.end()) c.Error(Join(path, "cutoff"), "missing");
  f.cutoff = ParseCurve(c, *cut, Join(path, "cutoff"), 10.f, 22000.f, true);
  f.q = Opt(c, j, path, "q", 0.707f, 0.1f, 40.f);
  return f;
}

Envelope ParseEnvelope(const Ctx& c, const Json& j, const std::string& path) {
  Expect(c, j, path, {"attack", "hold", "decay", "sustain", "release"});
  Envelope e;
  e.attack = Opt(c, j, path, "attack", e.attack, 0.f, kMaxSeconds);
  e.hold = Opt(c, j, path, "hold", e.hold, 0.f, kMaxSeconds);
  // Decay and release have a lower limit above zero, unlike attack and hold, because they are
  // times to fall 60 dB and a zero would leave no finite rate.
  e.decay = Opt(c, j, path, "decay", e.decay, 0.0005f, kMaxSeconds);
  e.sustain = Opt(c, j, path, "sustain", e.sustain, 0.f, 1.f);
  e.release = Opt(c, j, path, "release", e.release, 0.0005f, kMaxSeconds);
  return e;
}

// The instrument and loop flags relax what a layer has to state. An instrument layer may leave out
// its pitch, and both kinds may sustain without a length of their own.
Layer ParseLayer(const Ctx& c, const Json& j, const std::string& path, bool instrument, bool loop) {
  Expect(c, j, path,
         {"wave", "freq", "ratio", "duty", "start", "length", "gain", "env", "vibrato", "tremolo", "fm",
          "formants", "filters", "drive", "crush"});
  Layer l;
  auto w = j.find("wave");
  if (w == j.end()) c.Error(Join(path, "wave"), "missing");
  l.wave = ParseWave(c, *w, Join(path, "wave"));
  bool noise = l.wave == Wave::Noise || l.wave == Wave::Brown;
  // Pitch is settled in order: ratio makes the layer follow the note, freq is absolute, an
  // instrument layer with neither follows the note at ratio 1, and a noise layer with neither
  // keeps the default curve. A pitched wave outside an instrument has to give one.
  auto f = j.find("freq");
  auto r = j.find("ratio");
  if (f != j.end() && r != j.end()) c.Error(Join(path, "ratio"), "give either freq or ratio");
  if (r != j.end()) {
    l.relative = true;
    l.freq = ParseCurve(c, *r, Join(path, "ratio"), 0.f, 64.f, true);
  } else if (f != j.end()) {
    l.freq = ParseCurve(c, *f, Join(path, "freq"), 0.f, 22000.f, true);
  } else if (instrument) {
    l.relative = true;
    l.freq = Curve::Constant(1.f);
  } else if (!noise) {
    c.Error(Join(path, "freq"), "missing");
  }
  if (auto d = j.find("duty"); d != j.end()) l.duty = ParseCurve(c, *d, Join(path, "duty"), 0.01f, 0.99f, false);
  l.start = Opt(c, j, path, "start", 0.f, 0.f, kMaxSeconds);
  l.length = Opt(c, j, path, "length", -1.f, 0.f, kMaxSeconds);
  // Opt lets an explicit 0 through, and -1 stands for "not given", so the written field is tested
  // separately. Without the contains check, a layer that omits length would fail here.
  if (j.contains("length") && l.length <= 0.f) c.Error(Join(path, "length"), "must be above 0");
  l.gain = Opt(c, j, path, "gain", 1.f, 0.f, 16.f);
  if (auto e = j.find("env"); e != j.end()) l.env = ParseEnvelope(c, *e, Join(path, "env"));
  // With a sustain level above zero the envelope never dies away by itself, so something else has
  // to end the sound. Instruments get a gate from the note and loops have a required clip length;
  // other layers need their own length.
  if (l.env.sustain > 0.f && l.length < 0.f && !instrument && !loop)
    c.Error(Join(path, "length"), "a sustaining envelope needs a length");
  if (auto v = j.find("vibrato"); v != j.end()) {
    std::string p = Join(path, "vibrato");
    Expect(c, *v, p, {"rate", "depth"});
    l.vibratoRate = Opt(c, *v, p, "rate", 5.f, 0.f, 200.f);
    l.vibratoDepth = Opt(c, *v, p, "depth", 0.3f, 0.f, 24.f);
  }
  if (auto v = j.find("tremolo"); v != j.end()) {
    std::string p = Join(path, "tremolo");
    Expect(c, *v, p, {"rate", "depth"});
    l.tremoloRate = Opt(c, *v, p, "rate", 8.f, 0.f, 2000.f);
    l.tremoloDepth = Opt(c, *v, p, "depth", 0.5f, 0.f, 1.f);
  }
  // The default ratio of 1 applies once an fm block is present. Without the block, fmRatio stays
  // 0, which means no modulator. If index is left out it stays at a constant 0.
  if (auto v = j.find("fm"); v != j.end()) {
    std::string p = Join(path, "fm");
    Expect(c, *v, p, {"ratio", "index"});
    l.fmRatio = Opt(c, *v, p, "ratio", 1.f, 0.01f, 64.f);
    if (auto ix = v->find("index"); ix != v->end()) l.fmIndex = ParseCurve(c, *ix, Join(p, "index"), 0.f, 64.f, false);
  }
  if (auto v = j.find("formants"); v != j.end()) {
    std::string p = Join(path, "formants");
    if (!v->is_array()) c.Error(p, "expected a list");
    if (v->size() > 8) c.Error(p, "at most 8 formants");
    for (size_t i = 0; i < v->size(); ++i) {
      std::string fp = Index(p, i);
      Expect(c, (*v)[i], fp, {"freq", "q", "gain"});
      Formant fo;
      auto ff = (*v)[i].find("freq");
      if (ff == (*v)[i].end()) c.Error(Join(fp, "freq"), "missing");
      fo.freq = ParseCurve(c, *ff, Join(fp, "freq"), 20.f, 20000.f, true);
      fo.q = Opt(c, (*v)[i], fp, "q", 6.f, 0.3f, 60.f);
      fo.gain = Opt(c, (*v)[i], fp, "gain", 1.f, 0.f, 16.f);
      l.formants.push_back(std::move(fo));
    }
  }
  if (auto v = j.find("filters"); v != j.end()) {
    std::string p = Join(path, "filters");
    if (!v->is_array()) c.Error(p, "expected a list");
    if (v->size() > 8) c.Error(p, "at most 8 filters");
    for (size_t i = 0; i < v->size(); ++i) l.filters.push_back(ParseFilter(c, (*v)[i], Index(p, i), true));
  }
  l.drive = Opt(c, j, path, "drive", 0.f, 0.f, 100.f);
  if (auto v = j.find("crush"); v != j.end()) {
    std::string p = Join(path, "crush");
    Expect(c, *v, p, {"bits", "rate"});
    // The fraction is cut off, so 7.9 gives 7 bits and anything below 1 gives 0, which switches
    // bit crushing off.
    l.crushBits = static_cast<int>(Opt(c, *v, p, "bits", 0.f, 0.f, 16.f));
    l.crushRate = Opt(c, *v, p, "rate", 0.f, 0.f, 48000.f);
  }
  return l;
}

std::vector<Layer> ParseLayers(const Ctx& c, const Json& j, const std::string& path, bool instrument,
                               bool loop = false) {
  if (!j.is_array() || j.empty()) c.Error(path, "expected a non-empty list of layers");
  if (j.size() > kMaxLayers) c.Error(path, "too many layers");
  std::vector<Layer> out;
  for (size_t i = 0; i < j.size(); ++i) out.push_back(ParseLayer(c, j[i], Index(path, i), instrument, loop));
  return out;
}

// The type is read before the fields are checked because it decides which fields are allowed:
// "feedback" is accepted for a delay and refused for a reverb.
Effect ParseEffect(const Ctx& c, const Json& j, const std::string& path) {
  if (!j.is_object()) c.Error(path, "expected an object");
  // The object check above has to come first: find on a list or number would just report nothing
  // found, and the message would wrongly say that "type" is missing.
  auto t = j.find("type");
  if (t == j.end()) c.Error(Join(path, "type"), "missing");
  std::string s = String(c, *t, Join(path, "type"));
  Effect e;
  if (s == "delay") {
    Expect(c, j, path, {"type", "time", "feedback", "mix", "tone"});
    e.type = EffectType::Delay;
    e.time = Opt(c, j, path, "time", e.time, 0.001f, 2.f);
    e.feedback = Opt(c, j, path, "feedback", e.feedback, 0.f, 0.95f);
    e.mix = Opt(c, j, path, "mix", e.mix, 0.f, 1.f);
    e.tone = Opt(c, j, path, "tone", e.tone, 100.f, 20000.f);
  } else if (s == "reverb") {
    Expect(c, j, path, {"type", "size", "damp", "mix"});
    e.type = EffectType::Reverb;
    e.size = Opt(c, j, path, "size", e.size, 0.f, 1.f);
    e.damp = Opt(c, j, path, "damp", e.damp, 0.f, 1.f);
    // Effect shares one mix member between delay and reverb, with an initial value of 0.25 meant
    // for the delay, so the reverb's default of 0.2 is given here.
    e.mix = Opt(c, j, path, "mix", 0.2f, 0.f, 1.f);
  } else if (s == "lowpass" || s == "highpass" || s == "bandpass") {
    Expect(c, j, path, {"type", "cutoff", "q"});
    e.type = EffectType::Filter;
    e.filter = ParseFilter(c, j, path, false);
  } else if (s == "drive") {
    Expect(c, j, path, {"type", "drive"});
    e.type = EffectType::Drive;
    e.drive = Opt(c, j, path, "drive", 2.f, 0.01f, 100.f);
  } else {
    c.Error(Join(path, "type"), "unknown effect \"" + s + "\" (delay, reverb, lowpass, highpass, bandpass, drive)");
  }
  return e;
}

// "C4", "F#3", "Bb2" -> Hz. Returns false when the text is not a note.
bool NoteHz(std::string_view s, float& hz) {
  // Semitones above C, indexed by letter from A. A and B are 9 and 11 because octave numbers
  // change at C, not at A.
  static const int kSemis[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (s.size() < 2) return false;
  char n = s[0];
  if (n < 'A' || n > 'G') return false;
  int semi = kSemis[n - 'A'];
  size_t i = 1;
  if (s[i] == '#') { ++semi; ++i; }
  else if (s[i] == 'b') { --semi; ++i; }
  // Requires exactly one octave digit, 0 to 8, as the last character. The length test comes first,
  // so for "C#" the index 2 is rejected before s[2] is read.
  if (i + 1 != s.size() || s[i] < '0' || s[i] > '8') return false;
  int octave = s[i] - '0';
  // C4 gives 12 * 5 + 0 = 60 and A4 gives 69, which is 440 Hz. An accidental may cross the octave:
  // Cb4 is 59, the same pitch as B3.
  int midi = 12 * (octave + 1) + semi;
  hz = static_cast<float>(440.0 * std::pow(2.0, (midi - 69) / 12.0));
  return true;
}

// A track's notes: tokens one step apart. "." rest, "-" holds the notes before it one more step,
// "x"/"X" an unpitched hit (soft/accented), a note "C4" or a chord "C4+E4+G4", each optionally
// with "@velocity". "|" marks bars for the reader and is skipped.
std::vector<NoteEvent> ParsePattern(const Ctx& c, const std::string& text, double step, const std::string& path,
                                    double& patternBeats) {
  std::vector<NoteEvent> out;
  // Holds indices into out rather than pointers, because push_back may move the events. A chord
  // puts all its notes here, so one "-" lengthens them together.
  std::vector<size_t> open;  // notes that a "-" extends
  std::istringstream is(text);
  std::string tok;
  size_t steps = 0;
  while (is >> tok) {
    if (tok == "|") continue;
    // Taken from the step count before it is raised, so the first token sits at beat 0, while
    // messages count steps from 1. Multiplying instead of adding up keeps rounding errors from
    // accumulating.
    double beat = steps * step;
    ++steps;
    if (tok == "-") {
      if (open.empty()) c.Error(path, "\"-\" at step " + std::to_string(steps) + " holds nothing");
      for (size_t k : open) out[k].beats += step;
      continue;
    }
    // Any token other than "-" or "|" ends the held notes, so a "-" after a rest is an error. A
    // bar mark is skipped earlier, so a note can be held across it.
    open.clear();
    if (tok == ".") continue;
    float vel = 1.f;
    std::string body = tok;
    if (auto at = tok.find('@'); at != std::string::npos) {
      body = tok.substr(0, at);
      std::string v = tok.substr(at + 1);
      char* end = nullptr;
      double d = std::strtod(v.c_str(), &end);
      // The end pointer has to reach the end of the text, which refuses "0.5x" or a second "@".
      // The range test is written as a negation so that NaN, which strtod accepts, fails too.
      if (v.empty() || end != v.c_str() + v.size() || !(d >= 0.0 && d <= 2.0))
        c.Error(path, "bad velocity in \"" + tok + "\"");
      vel = static_cast<float>(d);
    }
    size_t pos = 0;
    // The test uses <= so that an empty last part is still examined: "C4+" leaves pos equal to the
    // size, and the empty part is then refused as not a note. The same happens to a token with
    // nothing before its "@".
    while (pos <= body.size()) {
      size_t plus = body.find('+', pos);
      std::string part = body.substr(pos, plus == std::string::npos ? std::string::npos : plus - pos);
      NoteEvent ev;
      ev.beat = beat;
      ev.beats = step;
      ev.velocity = vel;
      if (part == "x") ev.velocity *= 0.7f;
      else if (part == "X") ev.hz = 0;
      else if (!NoteHz(part, ev.hz)) c.Error(path, "\"" + tok + "\" at step " + std::to_string(steps) + " is not a note");
      if (out.size() >= kMaxNotes) c.Error(path, "too many notes");
      open.push_back(out.size());
      out.push_back(ev);
      if (plus == std::string::npos) break;
      pos = plus + 1;
    }
  }
  if (steps == 0) c.Error(path, "no steps");
  patternBeats = steps * step;
  return out;
}

// Declared ahead because the calls form a cycle: ParseInstrument loads a file, which goes through
// ParseRecipe, ParseTop and ParseMusic and may come back to ParseInstrument.
bool LoadRecipeImpl(const std::string& dir, const std::string& name, Recipe& out, std::string& error, int depth);

// An instrument is either the name of another recipe or an inline object. From a named recipe just
// the layers and gain are taken; its effects, seed and peak are dropped, and rootHz keeps its
// default of C4.
Instrument ParseInstrument(const Ctx& c, const Json& j, const std::string& path) {
  Instrument ins;
  if (j.is_string()) {
    std::string name = j.get<std::string>();
    if (!IsValidClipName(name)) c.Error(path, "bad sound name \"" + name + "\"");
    if (c.depth + 1 > kMaxDepth) c.Error(path, "instruments nest too deep");
    Recipe r;
    std::string err;
    // The inner message already starts with its own file and field, so the result shows the chain:
    // the music file, the instrument entry, then the instrument's file and the field at fault.
    if (!LoadRecipeImpl(c.soundDir, name, r, err, c.depth + 1)) c.Error(path, err);
    if (!r.instrument) c.Error(path, "\"" + name + "\" is not marked as an instrument");
    ins.layers = std::move(r.layers);
    ins.gain = r.gain;
    return ins;
  }
  Expect(c, j, path, {"layers", "root", "gain"});
  auto l = j.find("layers");
  if (l == j.end()) c.Error(Join(path, "layers"), "missing");
  ins.layers = ParseLayers(c, *l, Join(path, "layers"), true);
  if (auto r = j.find("root"); r != j.end()) {
    std::string s = String(c, *r, Join(path, "root"));
    if (!NoteHz(s, ins.rootHz)) c.Error(Join(path, "root"), "\"" + s + "\" is not a note");
  }
  ins.gain = Opt(c, j, path, "gain", 1.f, 0.f, 16.f);
  return ins;
}

// Music always loops, whatever the "loop" field said, because this runs after ParseTop has read
// it. The loop's duration comes from tempo and bars.
void ParseMusic(const Ctx& c, const Json& root, Recipe& r) {
  r.isMusic = true;
  r.loop = true;
  // On a const Json, operator[] requires the key to exist. ParseTop calls this function only after
  // contains("music") has succeeded.
  const Json& m = root["music"];
  Expect(c, m, "music", {"tempo", "beatsPerBar", "bars"});
  r.music.tempo = Opt(c, m, "music", "tempo", 120.f, 20.f, 400.f);
  // Whole numbers are not enforced: 4.5 beats per bar is cut to 4. The lower limit of 1 keeps the
  // loop length above zero, which the pattern division below depends on.
  r.music.beatsPerBar = static_cast<int>(Opt(c, m, "music", "beatsPerBar", 4.f, 1.f, 16.f));
  r.music.bars = static_cast<int>(Opt(c, m, "music", "bars", 4.f, 1.f, 256.f));
  // Beats times 60 over tempo is seconds: 4 bars of 4 beats at 120 make 16 * 60 / 120 = 8 s.
  if (r.music.Beats() * 60.0 / r.music.tempo > kMaxSeconds) c.Error("music.bars", "the loop is longer than 60 s");
  auto ins = root.find("instruments");
  if (ins == root.end() || !ins->is_object() || ins->empty())
    c.Error("instruments", "expected an object naming at least one instrument");
  if (ins->size() > 32) c.Error("instruments", "at most 32 instruments");
  // Instruments are parsed before tracks because each track's instrument name is looked up in this
  // map.
  for (auto it = ins->begin(); it != ins->end(); ++it)
    r.music.instruments[it.key()] = ParseInstrument(c, it.value(), Join("instruments", it.key()));
  auto tr = root.find("tracks");
  if (tr == root.end() || !tr->is_array() || tr->empty()) c.Error("tracks", "expected a non-empty list");
  if (tr->size() > 64) c.Error("tracks", "at most 64 tracks");
  for (size_t i = 0; i < tr->size(); ++i) {
    std::string p = Index("tracks", i);
    const Json& t = (*tr)[i];
    Expect(c, t, p, {"instrument", "gain", "step", "notes"});
    Track track;
    auto in = t.find("instrument");
    if (in == t.end()) c.Error(Join(p, "instrument"), "missing");
    track.instrument = String(c, *in, Join(p, "instrument"));
    if (!r.music.instruments.count(track.instrument))
      c.Error(Join(p, "instrument"), "no instrument \"" + track.instrument + "\"");
    track.gain = Opt(c, t, p, "gain", 1.f, 0.f, 16.f);
    double step = Opt(c, t, p, "step", 0.5f, 1.f / 64.f, 16.f);
    auto n = t.find("notes");
    if (n == t.end()) c.Error(Join(p, "notes"), "missing");
    std::string text;
    if (n->is_string()) {
      text = n->get<std::string>();
    } else if (n->is_array()) {
      // The space keeps the last token of one string apart from the first of the next. The strings
      // form one pattern, so a "-" opening the second line holds the last note of the first.
      for (size_t k = 0; k < n->size(); ++k) text += " " + String(c, (*n)[k], Index(Join(p, "notes"), k));
    } else {
      c.Error(Join(p, "notes"), "expected a string or a list of strings");
    }
    double patternBeats = 0;
    std::vector<NoteEvent> pattern = ParsePattern(c, text, step, Join(p, "notes"), patternBeats);
    double loopBeats = r.music.Beats();
    // The pattern has to fit the loop a whole number of times, since a partial repeat would be cut
    // at the loop point. Eight steps of 0.5 make 4 beats, which fit a 16-beat loop 4 times; 3
    // beats would give 5.33 and fail. The tolerances absorb rounding from fractional steps.
    double reps = loopBeats / patternBeats;
    if (patternBeats > loopBeats + 1e-9 || std::fabs(reps - std::round(reps)) > 1e-6) {
      std::ostringstream os;
      os << "a pattern of " << patternBeats << " beats does not divide the loop's " << loopBeats << " beats";
      c.Error(Join(p, "notes"), os.str());
    }
    int count = static_cast<int>(std::round(reps));
    // ParsePattern limits one pass of the pattern; this limits the repeated total, before any
    // events are copied. A pattern of rests alone passes and leaves the track without notes.
    if (pattern.size() * count > kMaxNotes) c.Error(Join(p, "notes"), "too many notes");
    for (int k = 0; k < count; ++k) {
      // Copies the event on purpose: the shift by whole patterns must not change the pattern
      // itself, which the next repeat starts from again.
      for (NoteEvent ev : pattern) {
        ev.beat += k * patternBeats;
        track.notes.push_back(ev);
      }
    }
    r.music.tracks.push_back(std::move(track));
  }
}

// Reads the shared fields first, since the layer and music branches depend on loop and instrument.
// Effects come last and apply to both kinds of recipe.
void ParseTop(const Ctx& c, const Json& root, Recipe& r) {
  Expect(c, root, "",
         {"seed", "length", "loop", "peak", "gain", "layers", "effects", "music", "instruments", "tracks", "note",
          "instrument"});
  if (auto s = root.find("seed"); s != root.end()) {
    // Tests the JSON number type, so 5 is accepted while 5.0 is refused as a float.
    if (!s->is_number_integer() || s->get<int64_t>() < 0) c.Error("seed", "expected a whole number >= 0");
    r.seed = s->get<uint64_t>();
  }
  r.length = Opt(c, root, "", "length", -1.f, 0.001f, kMaxSeconds);
  r.loop = OptBool(c, root, "", "loop", false);
  r.instrument = OptBool(c, root, "", "instrument", false);
  r.peakDb = Opt(c, root, "", "peak", -3.f, -60.f, 0.f);
  r.gain = Opt(c, root, "", "gain", 1.f, 0.f, 1.f);
  // Checked for type and not stored: nothing from "note" reaches the Recipe.
  if (auto n = root.find("note"); n != root.end() && !n->is_string()) c.Error("note", "expected a string");
  if (root.contains("music")) {
    if (root.contains("layers")) c.Error("layers", "music is written as tracks, not layers");
    if (r.instrument) c.Error("instrument", "music cannot be an instrument");
    ParseMusic(c, root, r);
  } else {
    // Without this check, a recipe with tracks but no music block would get the less helpful
    // message that layers are missing.
    if (root.contains("instruments") || root.contains("tracks")) c.Error("music", "tracks need a music block");
    auto l = root.find("layers");
    if (l == root.end()) c.Error("layers", "missing");
    r.layers = ParseLayers(c, *l, "layers", r.instrument, r.loop);
    if (r.loop && r.length < 0.f) c.Error("length", "a loop needs a length");
  }
  if (auto e = root.find("effects"); e != root.end()) {
    if (!e->is_array()) c.Error("effects", "expected a list");
    if (e->size() > 16) c.Error("effects", "too many effects");
    for (size_t i = 0; i < e->size(); ++i) r.effects.push_back(ParseEffect(c, (*e)[i], Index("effects", i)));
  }
}

bool LoadRecipeImpl(const std::string& dir, const std::string& name, Recipe& out, std::string& error, int depth) {
  std::string path = (dir.empty() ? std::string(".") : dir) + "/" + name + ".json";
  // Tested before the file is opened. A valid name has no dots or slashes, so the path cannot
  // leave dir.
  if (!IsValidClipName(name)) {
    error = "bad sound name \"" + name + "\"";
    return false;
  }
  std::string text;
  if (!ReadFileText(path, text)) {
    error = path + ": cannot be read";
    return false;
  }
  if (!ParseRecipe(path, text, out, error, dir, depth)) return false;
  // Set after parsing because ParseRecipe replaces the whole of out, which would wipe a name set
  // earlier.
  out.name = name;
  return true;
}

}  // namespace

bool IsValidClipName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char ch : name) {
    bool ok = (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_';
    if (!ok) return false;
  }
  return true;
}

// Turns the exceptions used inside the parser into a false result and a message. The recipe is
// built in a local and moved to out at the end, so a failed parse leaves out as it was. On success
// error is not touched, so the return value is what tells the two apart.
bool ParseRecipe(std::string_view label, std::string_view text, Recipe& out, std::string& error,
                 const std::string& soundDir, int depth) {
  Json root;
  try {
    root = ParseJsonText(text, std::string(label));
  } catch (const ContentError& e) {
    error = e.what();
    return false;
  }
  Recipe r;
  try {
    Ctx c(label, soundDir, depth);
    ParseTop(c, root, r);
  } catch (const Fail& f) {
    error = f.message;
    // Json::exception below covers errors raised by the JSON library itself during access or
    // conversion; they carry the label but no field path.
    return false;
  } catch (const Json::exception& e) {
    error = std::string(label) + ": " + e.what();
    return false;
  }
  out = std::move(r);
  return true;
}

bool LoadRecipe(const std::string& soundDir, const std::string& name, Recipe& out, std::string& error, int depth) {
  return LoadRecipeImpl(soundDir, name, out, error, depth);
}

}  // namespace engine::synth
