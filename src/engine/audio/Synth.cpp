// Recipe rendering: oscillators, envelopes, filters and effects in float, then one peak
// normalisation and a conversion to 16-bit. Loops are made seamless: one-shot loops cross-fade
// their tail into their head, music folds every note tail that runs past the end back onto the
// start, and effects on a loop run round it until their state has settled.
#include "engine/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <tuple>

#include "engine/core/Random.h"

namespace engine::synth {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kLn1000 = 6.907755278982137;  // 60 dB
// The envelopes decay as exp(-kLn1000 * t / T), so at t = 4T/3 the level is 0.001^(4/3) = 0.0001,
// which is -80 dB.
constexpr double kTailFactor = 4.0 / 3.0;      // 60 dB decay time -> 80 dB

// Zavalishin/Simper trapezoidal state-variable filter: stable at any cutoff, cheap to sweep.
class Svf {
 public:
  // Keeps the state of one signal between calls, so each stream needs its own instance and must
  // pass its samples in order. Coefficients are recomputed only when cutoff or q changes, which
  // spares the tan for a steady filter.
  float Process(float x, FilterType type, float cutoff, float q, int rate) {
    if (cutoff != _lastCut || q != _lastQ) {
      // Staying below half the sample rate keeps the argument of tan under pi/2, where it would
      // blow up. At 44100 Hz the ceiling is 21609 Hz.
      double fc = std::clamp<double>(cutoff, 10.0, rate * 0.49);
      _g = std::tan(std::numbers::pi * fc / rate);
      _k = 1.0 / q;
      _a1 = 1.0 / (1.0 + _g * (_g + _k));
      _a2 = _g * _a1;
      _a3 = _g * _a2;
      _lastCut = cutoff;
      _lastQ = q;
    }
    double v3 = x - _ic2;
    double v1 = _a1 * _ic1 + _a2 * v3;
    double v2 = _ic2 + _a2 * _ic1 + _a3 * v3;
    // Both outputs are computed from the old state before either integrator is updated here.
    _ic1 = 2.0 * v1 - _ic1;
    _ic2 = 2.0 * v2 - _ic2;
    switch (type) {
      case FilterType::Lowpass: return static_cast<float>(v2);
      case FilterType::Highpass: return static_cast<float>(x - _k * v1 - v2);
      // Scaling by _k = 1/q holds the gain at the centre frequency at 1 whatever q is, so a
      // sharper band is not a louder one.
      case FilterType::Bandpass: return static_cast<float>(_k * v1);
    }
    return x;
  }

 private:
  double _ic1 = 0, _ic2 = 0, _g = 0, _k = 1, _a1 = 0, _a2 = 0, _a3 = 0;
  float _lastCut = -1, _lastQ = -1;
};

// Correction that rounds off a jump of height 2 at phase 0, over one sample on each side, to
// reduce aliasing. Here t is the phase in [0, 1) and dt the phase step per sample. At p = 0 a raw
// saw gives -1 and this returns -1, so the corrected saw is 0, midway through the jump.
double PolyBlep(double t, double dt) {
  if (dt <= 0) return 0;
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0;
}

double Frac(double x) { return x - std::floor(x); }

struct Gate {
  double gate;      // seconds the envelope is held open (infinite for a free decay)
  double duration;  // seconds until the layer is inaudible
};

// A layer's own length overrides the note's gate. A gate that is zero, negative or infinite means
// a free decay, where the release stage is never reached.
Gate LayerGate(const Layer& l, double noteGate) {
  const Envelope& e = l.env;
  double g = l.length > 0 ? l.length : noteGate;
  double freeEnd = e.attack + e.hold + e.decay * kTailFactor;
  if (g <= 0 || !std::isfinite(g)) {
    return {INFINITY, e.sustain > 0.f ? 60.0 : freeEnd};  // a sustain without a gate lasts the clip
  }
  double end = g + e.release * kTailFactor;
  // Without sustain the layer dies by itself however long the gate is. With attack 0.01, decay 0.3
  // and no hold, a 2 second gate still ends at 0.01 + 0.4 = 0.41 seconds.
  if (e.sustain <= 0.f) end = std::min(end, freeEnd);
  return {g, end};
}

// Linear attack, flat hold, then an exponential approach to sustain whose remaining distance is a
// thousandth after `decay` seconds. A zero attack skips the first branch, so it never divides by
// zero.
double EnvLevel(const Envelope& e, double t) {
  if (t < e.attack) return t / e.attack;
  t -= e.attack;
  if (t < e.hold) return 1.0;
  t -= e.hold;
  return e.sustain + (1.0 - e.sustain) * std::exp(-kLn1000 * t / e.decay);
}

// Adds one layer into out[offset...]; out grows as needed unless `limit` caps it.
void RenderLayer(const Layer& l, double noteHz, double pitchMul, double noteGate, float velocity, int rate,
                 uint64_t seed, std::vector<float>& out, size_t offset, size_t limit) {
  Gate gate = LayerGate(l, noteGate);
  size_t startSample = offset + static_cast<size_t>(std::llround(l.start * rate));
  size_t count = static_cast<size_t>(std::ceil(gate.duration * rate));
  if (limit) {
    // Besides skipping a layer that begins past the cap, this keeps the unsigned subtraction below
    // from wrapping round.
    if (startSample >= limit) return;
    count = std::min(count, limit - startSample);
  }
  // Only ever grows the buffer, so layers rendered earlier are kept and this one is added on top.
  if (out.size() < startSample + count) out.resize(startSample + count, 0.f);

  Rng rng(seed);
  size_t cf = 0, cd = 0, ci = 0;
  std::vector<size_t> formantCursor(l.formants.size(), 0), filterCursor(l.filters.size(), 0);
  std::vector<Svf> formantSvf(l.formants.size()), filterSvf(l.filters.size());
  double phase = 0, modPhase = 0, brown = 0, crushPhase = 1.0, held = 0;
  // The release starts from the level reached when the gate closes, even in mid-attack: attack 0.1
  // with a gate of 0.05 releases from 0.5. An infinite gate never gets there.
  double gateLevel = std::isfinite(gate.gate) ? EnvLevel(l.env, gate.gate) : 0.0;
  const double inv = 1.0 / rate;
  // Undoes the level change of tanh at full scale, so an input of 1 comes out as 1 for any drive.
  const double driveNorm = l.drive > 0 ? 1.0 / std::tanh(static_cast<double>(l.drive)) : 1.0;
  const double crushSteps = l.crushBits > 0 ? std::ldexp(1.0, l.crushBits - 1) : 0.0;
  const double gain = static_cast<double>(l.gain) * velocity;
  // A short ramp hides the click of cutting the layer off. It takes at most a quarter of the
  // layer, and is 0 for fewer than four samples, which the check in the loop relies on to avoid
  // dividing by zero.
  const size_t fadeOut = std::min<size_t>(count / 4, static_cast<size_t>(rate * 0.003));

  for (size_t i = 0; i < count; ++i) {
    double t = i * inv;
    float tf = static_cast<float>(t);
    double f = l.freq.At(tf, cf);
    // A relative curve holds multiples of the note's frequency; otherwise it holds hertz,
    // transposed by pitchMul.
    f *= l.relative ? noteHz : pitchMul;
    if (l.vibratoDepth > 0) f *= std::exp2(l.vibratoDepth / 12.0 * std::sin(kTwoPi * l.vibratoRate * t));
    // Caps the carrier at half a cycle per sample, the highest frequency the rate can represent.
    double dt = std::min(f * inv, 0.5);

    double pm = 0;
    if (l.fmRatio > 0) {
      // The index is in radians and is divided by 2 pi because phases here count cycles. The
      // result offsets the reading position only; the carrier's own phase advances undisturbed.
      pm = l.fmIndex.At(tf, ci) * std::sin(kTwoPi * modPhase) / kTwoPi;
      modPhase = Frac(modPhase + f * l.fmRatio * inv);
    }
    double p = Frac(phase + pm);
    double x = 0;
    switch (l.wave) {
      case Wave::Sine: x = std::sin(kTwoPi * p); break;
      case Wave::Saw: x = 2.0 * p - 1.0 - PolyBlep(p, dt); break;
      case Wave::Square: {
        double d = l.duty.At(tf, cd);
        // The wave jumps up at phase 0 and down at phase d, so the second correction is shifted to
        // be zero-phase at d: with d = 0.25 and p = 0.25, Frac(1.0) = 0.
        x = (p < d ? 1.0 : -1.0) + PolyBlep(p, dt) - PolyBlep(Frac(p + 1.0 - d), dt);
        break;
      }
      // Starts at zero and rises, in step with the sine: p = 0 gives 0, p = 0.25 gives 1 and p =
      // 0.75 gives -1.
      case Wave::Triangle: x = 4.0 * std::fabs(Frac(p + 0.75) - 0.5) - 1.0; break;
      case Wave::Noise: x = rng.Value() * 2.0 - 1.0; break;
      case Wave::Brown:
        // The 0.99 leak bounds the running sum of noise, which would otherwise wander off without
        // limit.
        brown = 0.99 * brown + 0.1 * (rng.Value() * 2.0 - 1.0);
        x = brown * 1.4;
        break;
    }
    phase = Frac(phase + dt);

    // Formants run side by side on the same input and are summed, replacing the dry signal; the
    // filters after them run in series.
    if (!l.formants.empty()) {
      double y = 0;
      for (size_t k = 0; k < l.formants.size(); ++k) {
        const Formant& fo = l.formants[k];
        y += fo.gain * formantSvf[k].Process(static_cast<float>(x), FilterType::Bandpass,
                                             fo.freq.At(tf, formantCursor[k]), fo.q, rate);
      }
      x = y;
    }
    for (size_t k = 0; k < l.filters.size(); ++k) {
      const Filter& fi = l.filters[k];
      x = filterSvf[k].Process(static_cast<float>(x), fi.type, fi.cutoff.At(tf, filterCursor[k]), fi.q, rate);
    }

    double env = t < gate.gate ? EnvLevel(l.env, t) : gateLevel * std::exp(-kLn1000 * (t - gate.gate) / l.env.release);
    if (l.tremoloDepth > 0) env *= 1.0 - l.tremoloDepth * (0.5 - 0.5 * std::cos(kTwoPi * l.tremoloRate * t));
    x *= env;
    if (l.drive > 0) x = std::tanh(x * l.drive) * driveNorm;
    // Sample and hold: a new value is taken each time crushPhase passes 1. At 11025 against a rate
    // of 44100 it grows by 0.25 a sample, so each value lasts four samples. Starting at 1.0 makes
    // the first sample be taken at once.
    if (l.crushRate > 0) {
      crushPhase += l.crushRate * inv;
      if (crushPhase >= 1.0) {
        crushPhase -= std::floor(crushPhase);
        held = x;
      }
      x = held;
    }
    // Rounds to a grid: 4 bits give 8 steps per unit, so 0.3 becomes round(2.4) / 8 = 0.25.
    if (crushSteps > 0) x = std::round(x * crushSteps) / crushSteps;
    if (fadeOut && i + fadeOut >= count) x *= static_cast<double>(count - i) / fadeOut;
    out[startSample + i] += static_cast<float>(x * gain);
  }
}

// ---- effects on the mix ----

class EffectProc {
 public:
  EffectProc(const Effect& e, int rate) : _e(e), _rate(rate) {
    // At least one sample, since the position wraps modulo the line's length.
    if (e.type == EffectType::Delay) _line.assign(std::max<size_t>(1, std::llround(e.time * rate)), 0.f);
    if (e.type == EffectType::Reverb) {
      static const int kComb[4] = {1116, 1188, 1277, 1356};
      static const int kAll[2] = {556, 441};
      // Comb lengths follow both the sample rate and the room size, by a factor of 0.6 to 1.4 for
      // sizes 0 to 1; the all-pass lengths follow the rate alone.
      double scale = rate / 44100.0 * (0.6 + 0.8 * e.size);
      for (int i = 0; i < 4; ++i) _comb[i].assign(std::max<size_t>(1, std::llround(kComb[i] * scale)), 0.f);
      for (int i = 0; i < 2; ++i) _all[i].assign(std::max<size_t>(1, std::llround(kAll[i] * rate / 44100.0)), 0.f);
    }
  }

  void Run(float* buf, size_t n) {
    const double inv = 1.0 / _rate;
    switch (_e.type) {
      case EffectType::Delay: {
        double lpA = 1.0 - std::exp(-kTwoPi * _e.tone / _rate);
        for (size_t i = 0; i < n; ++i) {
          float d = _line[_pos];
          // The low-pass sits in the feedback path only, so the first echo is as bright as the
          // input and each later one is duller.
          _lp += lpA * (d - _lp);
          // The input must be stored before buf[i] is overwritten with the mix below, or the echo
          // would be fed back outside the filter and the feedback gain.
          _line[_pos] = static_cast<float>(buf[i] + _e.feedback * _lp);
          _pos = (_pos + 1) % _line.size();
          buf[i] = static_cast<float>(buf[i] + _e.mix * d);
        }
        break;
      }
      case EffectType::Reverb: {
        // For sizes 0 to 1 this runs from 0.7 to 0.98, below 1 so that the combs die away.
        double fb = 0.7 + 0.28 * _e.size;
        double damp = _e.damp * 0.4;
        for (size_t i = 0; i < n; ++i) {
          double in = buf[i] * 0.2;
          double wet = 0;
          for (int c = 0; c < 4; ++c) {
            auto& line = _comb[c];
            size_t& p = _combPos[c];
            double y = line[p];
            _combLp[c] = y * (1.0 - damp) + _combLp[c] * damp;
            line[p] = static_cast<float>(in + _combLp[c] * fb);
            p = (p + 1) % line.size();
            wet += y;
          }
          for (int a = 0; a < 2; ++a) {
            auto& line = _all[a];
            size_t& p = _allPos[a];
            double b = line[p];
            // The line takes the incoming value of `wet`, so it has to be written before `wet` is
            // replaced.
            line[p] = static_cast<float>(wet + b * 0.5);
            wet = b - wet;
            p = (p + 1) % line.size();
          }
          buf[i] = static_cast<float>(buf[i] * (1.0 - _e.mix * 0.5) + wet * _e.mix);
        }
        break;
      }
      case EffectType::Filter: {
        for (size_t i = 0; i < n; ++i) {
          // Time restarts at 0 on every Run, so each pass round a loop sweeps the cutoff alike
          // while the filter's state carries over.
          float t = static_cast<float>(i * inv);
          buf[i] = _svf.Process(buf[i], _e.filter.type, _e.filter.cutoff.At(t, _cursor), _e.filter.q, _rate);
        }
        _cursor = 0;
        break;
      }
      case EffectType::Drive: {
        double norm = 1.0 / std::tanh(static_cast<double>(_e.drive));
        for (size_t i = 0; i < n; ++i) buf[i] = static_cast<float>(std::tanh(buf[i] * _e.drive) * norm);
        break;
      }
    }
  }

  // Seconds a sound takes to die away in this effect.
  static double Tail(const Effect& e) {
    switch (e.type) {
      case EffectType::Delay:
        if (e.feedback <= 0.001f) return e.time;
        // Counts the repeats until the feedback falls to 0.001, plus the first echo, up to 40.
        // Feedback 0.5 gives about 9.97 + 1, so a 0.3 second delay rings for about 3.3 seconds.
        return e.time * std::min(40.0, std::log(0.001) / std::log(static_cast<double>(e.feedback)) + 1.0);
      case EffectType::Reverb: return 0.6 + 2.5 * e.size;
      default: return 0;
    }
  }

 private:
  Effect _e;
  int _rate;
  std::vector<float> _line;
  size_t _pos = 0;
  double _lp = 0;
  std::vector<float> _comb[4], _all[2];
  size_t _combPos[4]{}, _allPos[2]{};
  double _combLp[4]{};
  Svf _svf;
  size_t _cursor = 0;
};

void ApplyEffects(const std::vector<Effect>& effects, std::vector<float>& buf, int rate, bool circular) {
  for (const Effect& e : effects) {
    EffectProc proc(e, rate);
    if (!circular || buf.empty()) {
      proc.Run(buf.data(), buf.size());
      continue;
    }
    // Run round the loop until the effect's own tail has been fed by the loop's end, so the
    // last pass starts in the state the loop will be in when it wraps.
    double loopSeconds = static_cast<double>(buf.size()) / rate;
    // A reverb of size 0.5 has a tail of 1.85 seconds, so a 1 second loop gets 2 warm-up passes.
    // Drive keeps no state and needs none; a filter reports no tail but still gets one pass to
    // settle. The limit of 16 bounds the work on very short loops.
    int warm = static_cast<int>(std::ceil(EffectProc::Tail(e) / loopSeconds));
    warm = std::clamp(warm, e.type == EffectType::Drive ? 0 : 1, 16);
    std::vector<float> pass(buf.size());
    for (int p = 0; p < warm; ++p) {
      // Run works in place, so warm-up passes use a fresh copy and leave buf dry for the final
      // pass.
      std::copy(buf.begin(), buf.end(), pass.begin());
      proc.Run(pass.data(), pass.size());
    }
    proc.Run(buf.data(), buf.size());
  }
}

// Derives a well-scattered seed for each salt, so layers get unrelated noise while the same recipe
// renders the same way each time. The + 1 makes salt 0 alter the seed too.
uint64_t Mix(uint64_t seed, uint64_t salt) {
  uint64_t z = seed + 0x9e3779b97f4a7c15ULL * (salt + 1);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// Computed by hand because std::hash may differ between standard libraries, which would change the
// noise. Reading unsigned bytes makes the result independent of the signedness of char.
uint64_t HashName(const std::string& s) {
  uint64_t h = 1469598103934665603ULL;
  for (unsigned char ch : s) h = (h ^ ch) * 1099511628211ULL;
  return h;
}

void RenderMusic(const Recipe& r, int rate, std::vector<float>& loop) {
  const Music& m = r.music;
  const double beats = m.Beats();
  const double secondsPerBeat = 60.0 / m.tempo;
  // The loop is a whole number of samples: 16 beats at tempo 120 last 8 seconds, 352800 samples at
  // 44100 Hz.
  const size_t n = static_cast<size_t>(std::llround(beats * secondsPerBeat * rate));
  loop.assign(n, 0.f);
  // Repeated notes of an instrument render once.
  std::map<std::tuple<std::string, float, long long, float>, std::vector<float>> cache;
  for (const Track& tr : m.tracks) {
    const Instrument& ins = m.instruments.at(tr.instrument);
    for (const NoteEvent& ev : tr.notes) {
      double gate = ev.beats * secondsPerBeat;
      // Gates are compared in whole samples, so tiny floating-point differences do not split the
      // cache.
      long long gateKey = std::llround(gate * rate);
      auto key = std::make_tuple(tr.instrument, ev.hz, gateKey, ev.velocity);
      auto it = cache.find(key);
      if (it == cache.end()) {
        std::vector<float> note;
        // An event without a pitch plays the instrument at its root frequency, untransposed.
        double hz = ev.hz > 0 ? ev.hz : ins.rootHz;
        double mul = ev.hz > 0 ? ev.hz / ins.rootHz : 1.0;
        // The seed depends on the instrument and not on the note, so reusing a cached note gives
        // just what rendering it again would.
        uint64_t seed = Mix(r.seed, HashName(tr.instrument));
        for (size_t li = 0; li < ins.layers.size(); ++li)
          RenderLayer(ins.layers[li], hz, mul, gate, ev.velocity, rate, Mix(seed, li), note, 0, 0);
        it = cache.emplace(key, std::move(note)).first;
      }
      const std::vector<float>& note = it->second;
      // The modulo brings a note placed exactly at the loop's end back to sample 0.
      size_t start = static_cast<size_t>(std::llround(ev.beat / beats * static_cast<double>(n))) % n;
      // Applied while mixing because the track's gain is not part of the cache key, so tracks can
      // share a rendered note.
      float g = tr.gain * ins.gain;
      for (size_t i = 0; i < note.size(); ++i) loop[(start + i) % n] += note[i] * g;
    }
  }
  ApplyEffects(r.effects, loop, rate, true);
}

void RenderOneShot(const Recipe& r, int rate, std::vector<float>& buf) {
  if (r.loop) {
    const size_t n = static_cast<size_t>(std::llround(r.length * rate));
    // The cross-fade lasts 0.1 seconds, or a quarter of a loop shorter than 0.4 seconds.
    const size_t x = std::max<size_t>(1, std::min<size_t>(n / 4, static_cast<size_t>(rate * 0.1)));
    std::vector<float> raw;
    // The infinite gate lets layers without a length of their own sustain, and the limit of n + x
    // stops them just after the stretch needed for the cross-fade.
    for (size_t li = 0; li < r.layers.size(); ++li)
      RenderLayer(r.layers[li], 261.625565, 1.0, INFINITY, 1.f, rate, Mix(r.seed, li), raw, 0, n + x);
    raw.resize(n + x, 0.f);
    // The head fades in while the rendered continuation past the end fades out over it, so the
    // sample after the last one is the continuation itself.
    buf.assign(raw.begin(), raw.begin() + n);
    for (size_t i = 0; i < x; ++i) {
      double a = (i + 0.5) / x;
      buf[i] = static_cast<float>(raw[i] * a + raw[n + i] * (1.0 - a));
    }
    // Effects come after the cross-fade, since running them round the loop needs its ends to join
    // already.
    ApplyEffects(r.effects, buf, rate, true);
    return;
  }
  buf.clear();
  // An instrument recipe is auditioned as a half-second note; -1 asks LayerGate for a free decay.
  for (size_t li = 0; li < r.layers.size(); ++li)
    RenderLayer(r.layers[li], 261.625565, 1.0, r.instrument ? 0.5 : -1.0, 1.f, rate, Mix(r.seed, li), buf, 0, 0);
  // The effects run in series, so their tails add up.
  double tail = 0;
  for (const Effect& e : r.effects) tail += EffectProc::Tail(e);
  size_t total = r.length > 0 ? static_cast<size_t>(std::llround(r.length * rate))
                              : buf.size() + static_cast<size_t>(std::ceil(tail * rate));
  total = std::min<size_t>(total, static_cast<size_t>(60.0 * rate));
  // Lengthened before the effects run, to give them silence to ring into. At least one sample is
  // kept.
  buf.resize(std::max<size_t>(total, 1), 0.f);
  ApplyEffects(r.effects, buf, rate, false);
  // Effects ring on past the layers; trim what is below hearing and fade the very end.
  if (r.length <= 0) {
    size_t last = buf.size();
    while (last > 1 && std::fabs(buf[last - 1]) < 1e-4f) --last;
    buf.resize(last);
  }
  size_t fade = std::min<size_t>(buf.size() / 4, static_cast<size_t>(rate * 0.004));
  // The very last sample is multiplied by 0, so the clip ends exactly on silence.
  for (size_t i = 0; i < fade; ++i) buf[buf.size() - 1 - i] *= static_cast<float>(i) / fade;
}

}  // namespace

// The cursor remembers the last segment, so reading forward in time does not search from the
// start; it jumps back to 0 when time does. Each curve being read needs its own cursor. There must
// be at least one point, sorted by time; outside their range the end values hold.
float Curve::At(float t, size_t& cursor) const {
  if (points.size() == 1) return points[0].second;
  if (t <= points.front().first) return points.front().second;
  if (t >= points.back().first) return points.back().second;
  if (cursor >= points.size() - 1 || points[cursor].first > t) cursor = 0;
  while (cursor + 1 < points.size() - 1 && points[cursor + 1].first <= t) ++cursor;
  const auto& a = points[cursor];
  const auto& b = points[cursor + 1];
  float span = b.first - a.first;
  float u = span > 0 ? (t - a.first) / span : 1.f;
  // Interpolates by ratio, which suits frequencies: halfway from 100 to 400 is 200, where the
  // linear form gives 250. Both values must be positive.
  if (logScale) return a.second * std::pow(b.second / a.second, u);
  return a.second + (b.second - a.second) * u;
}

Rendered Render(const Recipe& recipe, int rate) {
  std::vector<float> buf;
  if (recipe.isMusic) RenderMusic(recipe, rate, buf);
  else RenderOneShot(recipe, rate, buf);

  float peak = 0;
  for (float v : buf) peak = std::max(peak, std::fabs(v));
  // Brings the peak to peakDb and then applies the gain, so a gain above 1 can push samples into
  // the clamp below. A silent buffer gets scale 0 instead of a division by nearly nothing.
  double scale = peak > 1e-9f ? std::pow(10.0, recipe.peakDb / 20.0) / peak * recipe.gain : 0.0;

  Rendered out;
  out.rate = rate;
  out.loop = recipe.loop;
  out.samples.resize(buf.size());
  double sumSq = 0;
  int maxAbs = 0;
  for (size_t i = 0; i < buf.size(); ++i) {
    long v = std::lround(buf[i] * scale * 32767.0);
    // The range is symmetric, leaving out -32768, so the reported peak cannot exceed 1.
    v = std::clamp<long>(v, -32767, 32767);
    out.samples[i] = static_cast<int16_t>(v);
    maxAbs = std::max<int>(maxAbs, std::abs(static_cast<int>(v)));
    sumSq += static_cast<double>(v) * v;
  }
  out.peak = maxAbs / 32767.f;
  out.rms = buf.empty() ? 0.f : static_cast<float>(std::sqrt(sumSq / buf.size()) / 32767.0);
  return out;
}

bool WriteWav(const std::string& path, const Rendered& clip) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // Bytes are written lowest first by hand, as WAV requires, whatever the byte order of the
  // machine.
  auto u32 = [&](uint32_t v) {
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
  };
  auto u16 = [&](uint16_t v) {
    unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
  };
  uint32_t bytes = static_cast<uint32_t>(clip.samples.size() * 2);
  std::fwrite("RIFF", 1, 4, f);
  // The size after this field: 4 bytes of "WAVE", 24 for the format chunk, 8 for the data header,
  // then the samples.
  u32(36 + bytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  // Format 1 is uncompressed PCM; the next field is the channel count, mono.
  u16(1);
  u16(1);
  u32(static_cast<uint32_t>(clip.rate));
  // Bytes per second, two for each mono sample: 88200 at 44100 Hz.
  u32(static_cast<uint32_t>(clip.rate * 2));
  u16(2);
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(bytes);
  for (int16_t s : clip.samples) u16(static_cast<uint16_t>(s));
  // Closing flushes what is still buffered, so a write that fails at that point is reported as
  // false.
  return std::fclose(f) == 0;
}

}  // namespace engine::synth
