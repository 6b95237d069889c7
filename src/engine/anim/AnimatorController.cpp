/*
 * Turns JSON text into the clips and controllers that animators play, and evaluates clips at a
 * given time. Parsing is strict: a ContentError names the file and the JSON path of the fault, and
 * no half-built object is returned. ControllerParser reads parameters, then layers, whose states
 * bring in clips, and finally Bind links what the clips key to shared indices. Load puts finished
 * objects in one of two mutex-guarded caches, which hand the same const object to later callers.
 * At run time AnimationClip::SampleTime folds a state's running time into the clip, and
 * AnimCurve::Evaluate reads a value at that time.
 */
#include "engine/anim/AnimatorController.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

#include "engine/core/Content.h"
#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"

namespace engine {

namespace {

// ---------------------------------------------------------------- reading helpers

[[noreturn]] void Fail(const std::string& file, const std::string& where, const std::string& msg) {
  // Being [[noreturn]], it lets functions such as ParseInterp and Channels end in a call to it
  // without returning a value. An empty where stands for the document's root and is left out of
  // the message.
  throw ContentError(file + ": " + (where.empty() ? std::string() : where + ": ") + msg);
}

// Together with Index it builds the JSON path shown in errors: Index("layers", 0) gives
// "layers[0]", and Join of that with "name" gives "layers[0].name". At the root, where is empty
// and the key stands alone.
std::string Join(const std::string& where, const std::string& key) { return where.empty() ? key : where + "." + key; }
std::string Index(const std::string& where, size_t i) { return where + "[" + std::to_string(i) + "]"; }

// Typed access to JSON fields with uniform errors. It keeps only a reference to the file name, so
// that string must outlive the reader.
struct Reader {
  const std::string& file;

  void RequireObject(const Json& j, const std::string& where) const {
    if (!j.is_object()) Fail(file, where, "expected an object, got " + JsonTypeName(j));
  }
  // Refuses fields outside the allowed list, so a misspelt optional field stops the load instead
  // of quietly taking its default. A new field must therefore be added to the list at its call
  // site too.
  void Keys(const Json& j, const std::string& where, std::initializer_list<const char*> allowed) const {
    RequireObject(j, where);
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool ok = std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return it.key() == a; });
      if (!ok && !it.key().empty() && it.key()[0] == '_') ok = true;  // "_comment" and the like
      if (!ok) Fail(file, Join(where, it.key()), "unknown field");
    }
  }
  const Json* Find(const Json& j, const char* key) const {
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
  }
  float Number(const Json& j, const std::string& where) const {
    if (!j.is_number()) Fail(file, where, "expected a number, got " + JsonTypeName(j));
    // The range is checked as a double, before the narrowing, so the float can't become infinite.
    double d = j.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > 1e9) Fail(file, where, "number out of range");
    return static_cast<float>(d);
  }
  float Float(const Json& j, const char* key, const std::string& where, float def) const {
    const Json* v = Find(j, key);
    return v ? Number(*v, Join(where, key)) : def;
  }
  bool Bool(const Json& j, const char* key, const std::string& where, bool def) const {
    const Json* v = Find(j, key);
    // Only an absent key gives the default; an explicit null is an error like any other wrong
    // type.
    if (!v) return def;
    if (!v->is_boolean()) Fail(file, Join(where, key), "expected a bool, got " + JsonTypeName(*v));
    return v->get<bool>();
  }
  // An optional field that is absent reads as an empty string, so callers can't tell it from "".
  // They treat both alike, as with defaultState and a condition's mode.
  std::string String(const Json& j, const char* key, const std::string& where, bool required) const {
    const Json* v = Find(j, key);
    if (!v) {
      if (required) Fail(file, Join(where, key), "missing");
      return {};
    }
    if (!v->is_string()) Fail(file, Join(where, key), "expected a string, got " + JsonTypeName(*v));
    return v->get<std::string>();
  }
  // Returns a reference, not a copy: it points into j, which must stay alive, or to the static
  // empty list, which does so by itself.
  const Json& Array(const Json& j, const char* key, const std::string& where, bool required) const {
    static const Json empty = Json::array();
    const Json* v = Find(j, key);
    if (!v) {
      if (required) Fail(file, Join(where, key), "missing");
      return empty;
    }
    if (!v->is_array()) Fail(file, Join(where, key), "expected a list, got " + JsonTypeName(*v));
    return *v;
  }
};

bool SafeName(const std::string& p) {
  // The name becomes part of a file path, so a leading slash, a backslash, a colon and any ".."
  // are refused. That also rules out harmless names such as "a..b".
  if (p.empty() || p.size() > 200 || p.front() == '/') return false;
  // The cast matters: isalnum is undefined for negative values, which a plain char can hold for
  // non-ASCII bytes.
  for (char c : p)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '_' || c == '-' || c == ' ' || c == '.'))
      return false;
  return p.find("..") == std::string::npos;
}

// ---------------------------------------------------------------- clips

struct Channel {
  // One number that a curve drives. The channel is 0..2 for x, y, z, 0..3 for r, g, b, a, and 0
  // for properties with a single value.
  AnimProperty property;
  uint8_t channel;
};

int AxisIndex(std::string_view s) {
  if (s == "x") return 0;
  if (s == "y") return 1;
  if (s == "z") return 2;
  return -1;
}
int ColorIndex(std::string_view s) {
  if (s == "r") return 0;
  if (s == "g") return 1;
  if (s == "b") return 2;
  if (s == "a") return 3;
  return -1;
}

// Reads a key's value into out[0..n): the shape follows the property.
//   position / scale / rotation / color: [..] with 2..4 entries; scale also a number (uniform);
//   rotation also a number (z); color also "#rrggbb[aa]"; single channels: a number (active: a
//   bool too).
int KeyValues(const Reader& r, const Json& v, const std::string& where, const std::string& prop, float out[4]) {
  // The return value is the number of entries, from which Channels derives the curves. ParseCurves
  // passes an empty prop for names like "position.x", which skips this block and leaves a plain
  // number as the only accepted shape.
  if (prop == "position" || prop == "scale" || prop == "rotation" || prop == "color") {
    if (v.is_number()) {
      if (prop == "position" || prop == "color") Fail(r.file, where, "expected a list of values for " + prop);
      // All three slots are filled for a uniform scale. A rotation reports one entry, so only
      // out[0] is used, and Channels assigns it to z.
      out[0] = out[1] = out[2] = r.Number(v, where);
      return prop == "rotation" ? 1 : 3;
    }
    if (prop == "color" && v.is_string()) {
      Color c;
      LoadContext ctx;
      std::string err;
      if (!FieldCodec<Color>::Read(v, c, ctx, err)) Fail(r.file, where, err);
      out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
      return 4;
    }
    // Position and scale take 2 or 3 entries, since z may be left out, and color takes 3 or 4,
    // since alpha may. Rotation needs all three.
    size_t lo = prop == "color" ? 3 : 2, hi = prop == "color" ? 4 : 3;
    if (prop == "rotation") lo = 3;
    if (!v.is_array() || v.size() < lo || v.size() > hi)
      Fail(r.file, where, "expected " + std::to_string(lo) + (lo == hi ? "" : " to " + std::to_string(hi)) +
                              " numbers for " + prop + ", got " + JsonTypeName(v));
    for (size_t i = 0; i < v.size(); ++i) out[i] = r.Number(v[i], Index(where, i));
    return static_cast<int>(v.size());
  }
  // The rfind at position 0 tests for a prefix, so each "enabled.<Component>" accepts true and
  // false. A number is still accepted below.
  if (v.is_boolean() && (prop == "active" || prop.rfind("enabled.", 0) == 0)) {
    out[0] = v.get<bool>() ? 1.f : 0.f;
    return 1;
  }
  out[0] = r.Number(v, where);
  return 1;
}

// The channels a curve's property and value count stand for.
std::vector<Channel> Channels(const Reader& r, const std::string& prop, int count, const std::string& where,
                              std::string& floatName) {
  std::vector<Channel> out;
  // The split is at the first dot, so "float.a.b" has the head "float" and the name "a.b".
  auto dot = prop.find('.');
  std::string head = prop.substr(0, dot);
  std::string tail = dot == std::string::npos ? "" : prop.substr(dot + 1);
  if (dot == std::string::npos) {
    if (prop == "position" || prop == "scale") {
      for (int i = 0; i < count; ++i)
        out.push_back({prop == "position" ? AnimProperty::Position : AnimProperty::Scale, static_cast<uint8_t>(i)});
      return out;
    }
    if (prop == "rotation") {
      // A single number keys z alone. No x or y curve is made, so the clip doesn't drive those two
      // angles.
      if (count == 1) return {{AnimProperty::Rotation, 2}};
      for (int i = 0; i < 3; ++i) out.push_back({AnimProperty::Rotation, static_cast<uint8_t>(i)});
      return out;
    }
    if (prop == "color") {
      for (int i = 0; i < count; ++i) out.push_back({AnimProperty::Color, static_cast<uint8_t>(i)});
      return out;
    }
    if (prop == "active") return {{AnimProperty::Active, 0}};
  } else if (head == "position" || head == "rotation" || head == "scale") {
    int a = AxisIndex(tail);
    if (a >= 0) {
      AnimProperty p = head == "position" ? AnimProperty::Position
                       : head == "rotation" ? AnimProperty::Rotation
                                            : AnimProperty::Scale;
      return {{p, static_cast<uint8_t>(a)}};
    }
  } else if (head == "color") {
    int c = ColorIndex(tail);
    if (c >= 0) return {{AnimProperty::Color, static_cast<uint8_t>(c)}};
  } else if (head == "float" && !tail.empty()) {
    floatName = tail;
    return {{AnimProperty::Float, 0}};
  } else if (head == "enabled" && !tail.empty()) {
    // The component's name travels in floatName, the same field that holds the name of a float
    // property.
    floatName = tail;
    return {{AnimProperty::Enabled, 0}};
  }
  // Known heads with a bad tail also end here, such as "position.w", "active.x" or "float." with
  // nothing after the dot.
  Fail(r.file, where,
       "unknown property \"" + prop +
           "\" (position[.x|.y|.z], rotation[.x|.y|.z], scale[.x|.y|.z], color[.r|.g|.b|.a], active, "
           "enabled.<Component>, float.<name>)");
}

KeyInterp ParseInterp(const Reader& r, const Json& v, const std::string& where) {
  if (!v.is_string()) Fail(r.file, where, "expected \"linear\", \"constant\" or \"smooth\"");
  auto s = v.get<std::string>();
  if (s == "linear") return KeyInterp::Linear;
  if (s == "constant" || s == "step") return KeyInterp::Constant;
  if (s == "smooth") return KeyInterp::Smooth;
  Fail(r.file, where, "unknown interpolation \"" + s + "\" (linear, constant or smooth)");
}

void ParseCurves(const Reader& r, const Json& j, const std::string& where, AnimationClip& clip) {
  // Each JSON curve becomes one AnimCurve per channel, all with the same key times: a position
  // with three entries per key yields three curves.
  for (size_t ci = 0; ci < j.size(); ++ci) {
    const Json& c = j[ci];
    std::string cw = Index(where, ci);
    r.Keys(c, cw, {"path", "property", "interp", "keys"});
    std::string path = r.String(c, "path", cw, false);
    std::string prop = r.String(c, "property", cw, true);
    // The curve's interp is the default for its keys, and a key in object form can override it for
    // itself.
    KeyInterp def = KeyInterp::Linear;
    if (const Json* ip = r.Find(c, "interp")) def = ParseInterp(r, *ip, Join(cw, "interp"));
    const Json& keys = r.Array(c, "keys", cw, true);
    if (keys.empty()) Fail(r.file, Join(cw, "keys"), "needs at least one key");

    std::string prefix = prop.substr(0, prop.find('.'));
    std::vector<Channel> channels;
    std::string floatName;
    std::vector<AnimCurve> out;
    for (size_t ki = 0; ki < keys.size(); ++ki) {
      const Json& k = keys[ki];
      std::string kw = Index(Join(cw, "keys"), ki);
      float time = 0;
      const Json* value = nullptr;
      KeyInterp interp = def;
      const Json* inT = nullptr;
      const Json* outT = nullptr;
      // The short form [time, value] has no room for interp or slopes, so such a key takes the
      // curve's interpolation and computed slopes.
      if (k.is_array()) {
        if (k.size() != 2) Fail(r.file, kw, "expected [time, value]");
        time = r.Number(k[0], Index(kw, 0));
        value = &k[1];
      } else {
        r.Keys(k, kw, {"time", "value", "interp", "in", "out"});
        if (!r.Find(k, "time")) Fail(r.file, Join(kw, "time"), "missing");
        if (!r.Find(k, "value")) Fail(r.file, Join(kw, "value"), "missing");
        time = r.Number(k["time"], Join(kw, "time"));
        value = &k["value"];
        if (const Json* ip = r.Find(k, "interp")) interp = ParseInterp(r, *ip, Join(kw, "interp"));
        inT = r.Find(k, "in");
        outT = r.Find(k, "out");
      }
      if (time < 0) Fail(r.file, kw, "key time is negative");
      float v[4] = {0, 0, 0, 0};
      // Names without a dot and "enabled.*" go through whole because their value may be a list or
      // a bool. Other dotted names are passed as empty, which means one number.
      int n = KeyValues(r, *value, kw, prop.find('.') == std::string::npos || prefix == "enabled" ? prop : std::string(), v);
      // The first key fixes the set of channels for the whole curve, and later keys have to match
      // it.
      if (ki == 0) {
        channels = Channels(r, prop, n, Join(cw, "property"), floatName);
        out.resize(channels.size());
        for (size_t i = 0; i < channels.size(); ++i) {
          out[i].path = path;
          out[i].property = channels[i].property;
          out[i].channel = channels[i].channel;
          out[i].floatName = floatName;
        }
      } else if (static_cast<size_t>(n) != channels.size() && !(prefix == "scale" && n == 3)) {
        // A later scale key with three entries is exempt, because a uniform number counts as
        // three. After a first key [1, 2] the number 1.5 is accepted, and its first two copies go
        // to x and y.
        Fail(r.file, kw, "value has " + std::to_string(n) + " entries, the first key has " +
                             std::to_string(channels.size()));
      }
      // Equal times are refused too. Evaluate's search relies on this order, and the slopes below
      // divide by time differences that must not be 0. Checking out[0] is enough, because all
      // curves of this entry share their times.
      if (ki > 0 && time <= out[0].keys.back().time) Fail(r.file, kw, "key times must increase");
      // On/off properties switch at their keys whatever interp says, so they never take a value
      // between 0 and 1 on the way from one key to the next.
      bool step = channels[0].property == AnimProperty::Active || channels[0].property == AnimProperty::Enabled;
      for (size_t i = 0; i < out.size(); ++i) {
        AnimKey key;
        key.time = time;
        key.value = v[i];
        key.interp = step ? KeyInterp::Constant : interp;
        // NaN marks a slope that the file doesn't give. It can't clash with a given one, as Number
        // refuses values that aren't finite.
        key.inTangent = std::nanf("");
        key.outTangent = std::nanf("");
        // A given slope applies to every channel of the key.
        if (inT) key.inTangent = r.Number(*inT, Join(kw, "in"));
        if (outT) key.outTangent = r.Number(*outT, Join(kw, "out"));
        out[i].keys.push_back(key);
      }
    }
    // Smooth keys without given slopes: flat at the ends, the neighbours' slope inside.
    for (auto& curve : out) {
      auto& ks = curve.keys;
      for (size_t i = 0; i < ks.size(); ++i) {
        float slope = 0;
        // With times 0, 1, 4 and values 0, 5, 8 the middle key gets (8 - 0) / (4 - 0) = 2 per
        // second. Slopes are filled in for all keys, not just smooth ones, because a smooth
        // segment also reads the inTangent of the key at its right end, whose own mode may differ.
        if (i > 0 && i + 1 < ks.size()) slope = (ks[i + 1].value - ks[i - 1].value) / (ks[i + 1].time - ks[i - 1].time);
        if (std::isnan(ks[i].inTangent)) ks[i].inTangent = slope;
        if (std::isnan(ks[i].outTangent)) ks[i].outTangent = slope;
      }
      clip.curves.push_back(std::move(curve));
    }
  }
}

void ParseEvents(const Reader& r, const Json& j, const std::string& where, AnimationClip& clip) {
  for (size_t i = 0; i < j.size(); ++i) {
    const Json& e = j[i];
    std::string ew = Index(where, i);
    r.Keys(e, ew, {"time", "function", "int", "float", "string"});
    AnimEvent ev;
    if (!r.Find(e, "time")) Fail(r.file, Join(ew, "time"), "missing");
    ev.time = r.Number(e["time"], Join(ew, "time"));
    if (ev.time < 0) Fail(r.file, Join(ew, "time"), "event time is negative");
    ev.function = r.String(e, "function", ew, true);
    if (ev.function.empty()) Fail(r.file, Join(ew, "function"), "empty function name");
    // Counts the argument fields so that two of them are reported, instead of the last one
    // silently winning. An event without an argument is allowed.
    int args = 0;
    if (const Json* a = r.Find(e, "int")) {
      if (!a->is_number_integer()) Fail(r.file, Join(ew, "int"), "expected an integer, got " + JsonTypeName(*a));
      ev.arg = a->get<int>();
      ++args;
    }
    if (const Json* a = r.Find(e, "float")) {
      ev.arg = r.Number(*a, Join(ew, "float"));
      ++args;
    }
    if (const Json* a = r.Find(e, "string")) {
      if (!a->is_string()) Fail(r.file, Join(ew, "string"), "expected a string, got " + JsonTypeName(*a));
      ev.arg = a->get<std::string>();
      ++args;
    }
    if (args > 1) Fail(r.file, ew, "an event takes one argument: int, float or string");
    clip.events.push_back(std::move(ev));
  }
  // Stable, so events at the same time keep the order of the file. Sorting here also settles the
  // order that Bind mirrors in each state's eventFunctions.
  std::stable_sort(clip.events.begin(), clip.events.end(),
                   [](const AnimEvent& a, const AnimEvent& b) { return a.time < b.time; });
}

// ---------------------------------------------------------------- caches

std::mutex g_cacheMutex;
// Both maps are guarded by g_cacheMutex and keyed by resource name, without folder or suffix. They
// share ownership, so an object in use outlives its removal from the map.
std::unordered_map<std::string, std::shared_ptr<const AnimationClip>> g_clips;
std::unordered_map<std::string, std::shared_ptr<const AnimatorController>> g_controllers;

std::filesystem::path AnimationsDir() { return Content::Root() / "animations"; }

}  // namespace

// ---------------------------------------------------------------- curves

float AnimCurve::Evaluate(float t) const {
  const size_t n = keys.size();
  if (n == 0) return 0;
  // Outside the keys the end values hold. A curve with one key always returns in one of these two
  // tests, so from here on there are at least two keys and t lies strictly between the first and
  // the last.
  if (t <= keys[0].time) return keys[0].value;
  if (t >= keys[n - 1].time) return keys[n - 1].value;
  // The segment [keys[i], keys[i + 1]] that holds t.
  size_t lo = 0, hi = n - 1;
  // Keeps keys[lo].time <= t < keys[hi].time. With keys at 0, 1, 2, 3 and t = 1.5, mid 1 moves lo
  // to 1, mid 2 moves hi to 2, and the segment is 1..2. A t exactly on a key makes that key lo, so
  // a constant key takes effect at its own time.
  while (hi - lo > 1) {
    size_t mid = (lo + hi) / 2;
    if (keys[mid].time <= t)
      lo = mid;
    else
      hi = mid;
  }
  const AnimKey& a = keys[lo];
  const AnimKey& b = keys[hi];
  float span = b.time - a.time;
  float s = span > 0 ? (t - a.time) / span : 1.f;
  // The left key's mode governs the whole segment; the right key's mode matters only for the
  // segment after it.
  switch (a.interp) {
    case KeyInterp::Constant:
      return a.value;
    case KeyInterp::Linear:
      return a.value + (b.value - a.value) * s;
    case KeyInterp::Smooth: {
      float s2 = s * s, s3 = s2 * s;
      // Cubic Hermite weights. The slopes are per second, so they are multiplied by span to fit s,
      // which runs from 0 to 1. With flat slopes and values 0 to 10, s = 0.25 gives h01 = 0.15625
      // and thus 1.5625, an eased start compared with 2.5 for linear.
      float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
      return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
    }
  }
  return a.value;
}

float AnimationClip::SampleTime(double t) const {
  // Parse guarantees a length above 0, which the fmod calls below need. The folding is done in
  // double because the running time keeps growing, and only the small result is narrowed to float.
  double len = length;
  switch (wrap) {
    case AnimWrap::Once:
      return static_cast<float>(std::clamp(t, 0.0, len));
    case AnimWrap::Loop: {
      double m = std::fmod(t, len);
      // fmod keeps the sign of t, so with length 1 a time of -0.25 first gives -0.25 and is then
      // shifted to 0.75.
      if (m < 0) m += len;
      // The end of a pass shows the last frame, not the first.
      if (m == 0 && t > 0) m = len;
      return static_cast<float>(m);
    }
    case AnimWrap::PingPong: {
      // One full cycle is there and back, twice the length. With length 2, t = 3 gives m = 3 and
      // the result 4 - 3 = 1, on the way back.
      double m = std::fmod(t, 2 * len);
      if (m < 0) m += 2 * len;
      return static_cast<float>(m <= len ? m : 2 * len - m);
    }
  }
  return 0;
}

std::shared_ptr<const AnimationClip> AnimationClip::Parse(const Json& j, const std::string& file,
                                                          const std::string& where, const std::string& name) {
  // Serves both clip files, where the path is empty, and inline clips, where it names their place
  // in the controller, so errors point to the right spot in either.
  Reader r{file};
  r.Keys(j, where, {"length", "wrap", "curves", "events"});
  auto clip = std::make_shared<AnimationClip>();
  clip->name = name;
  clip->file = file;
  if (const Json* w = r.Find(j, "wrap")) {
    // A wrap that isn't a string becomes empty here and so ends in the same error as an unknown
    // word.
    std::string s = w->is_string() ? w->get<std::string>() : std::string();
    if (s == "once")
      clip->wrap = AnimWrap::Once;
    else if (s == "loop")
      clip->wrap = AnimWrap::Loop;
    else if (s == "pingpong")
      clip->wrap = AnimWrap::PingPong;
    else
      Fail(file, Join(where, "wrap"), "expected \"once\", \"loop\" or \"pingpong\"");
  }
  ParseCurves(r, r.Array(j, "curves", where, false), Join(where, "curves"), *clip);
  ParseEvents(r, r.Array(j, "events", where, false), Join(where, "events"), *clip);
  // The latest key or event sets the length when the file gives none: keys up to 0.5 s and an
  // event at 0.8 s make a clip of 0.8 s.
  float last = 0;
  for (auto& c : clip->curves) last = std::max(last, c.keys.back().time);
  for (auto& e : clip->events) last = std::max(last, e.time);
  if (const Json* l = r.Find(j, "length")) {
    clip->length = r.Number(*l, Join(where, "length"));
    if (clip->length <= 0) Fail(file, Join(where, "length"), "must be above 0");
    // Only events are checked against a given length. Keys may lie beyond it: SampleTime stops at
    // the length, but such a key still shapes the segment that crosses the end.
    for (size_t i = 0; i < clip->events.size(); ++i)
      if (clip->events[i].time > clip->length)
        Fail(file, Join(where, "events"), "event \"" + clip->events[i].function + "\" at " +
                                              std::to_string(clip->events[i].time) + " s lies after the clip's end");
  } else {
    // A single pose lasts one second, so that exit times and normalised times stay meaningful.
    clip->length = last > 0 ? last : 1.f;
  }
  return clip;
}

std::shared_ptr<const AnimationClip> AnimationClip::Load(const std::string& name) {
  std::string shown = "animations/" + name + ".clip.json";
  if (!SafeName(name)) throw ContentError(shown + ": not a valid clip name");
  {
    // The lock is released before the file is read, so slow loading doesn't block other threads.
    // Two threads may then parse the same clip at once, and the one that finishes later stays in
    // the cache.
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    auto it = g_clips.find(name);
    if (it != g_clips.end()) return it->second;
  }
  Json j = Content::ReadJsonFile(AnimationsDir() / (name + ".clip.json"), shown);
  auto clip = Parse(j, shown, "", name);
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  // Reached only after a successful parse, so a failure isn't remembered and the next call reads
  // the file again.
  g_clips[name] = clip;
  return clip;
}

// ---------------------------------------------------------------- controllers

namespace {

// Fills the controller c in a fixed order: Parameters, Layers, Bind. Layers turns parameter names
// into indices, so the parameters must be there first, and Bind walks the clips that Layers has
// assigned to states.
struct ControllerParser {
  Reader r;
  AnimatorController& c;
  // Points into the JSON document being parsed, which must live until Layers is done. It is null
  // when the controller has no "clips" object.
  const Json* inlineClips = nullptr;
  std::map<std::string, int> clipIndex;  // "inline:<name>" or "file:<name>"

  int AddClip(std::shared_ptr<const AnimationClip> clip, const std::string& key) {
    // A clip used by several states is stored once, and they share its index. Clips written
    // directly in a state come with an empty key, which is never recorded, so each of them gets an
    // entry of its own.
    auto it = clipIndex.find(key);
    if (it != clipIndex.end()) return it->second;
    c.clips.push_back(std::move(clip));
    int idx = static_cast<int>(c.clips.size()) - 1;
    if (!key.empty()) clipIndex[key] = idx;
    return idx;
  }

  int StateClip(const Json& v, const std::string& where, const std::string& stateName) {
    // An explicit null makes an empty state. Bind skips states with a negative clip index.
    if (v.is_null()) return -1;
    if (v.is_object()) return AddClip(AnimationClip::Parse(v, r.file, where, stateName), "");
    if (!v.is_string()) Fail(r.file, where, "expected a clip name or an inline clip, got " + JsonTypeName(v));
    std::string name = v.get<std::string>();
    // The controller's own clips come first, so one of them hides a clip file of the same name.
    // They are parsed when a state first names them.
    if (inlineClips) {
      auto it = inlineClips->find(name);
      if (it != inlineClips->end()) {
        auto found = clipIndex.find("inline:" + name);
        if (found != clipIndex.end()) return found->second;
        return AddClip(AnimationClip::Parse(*it, r.file, "clips." + name, name), "inline:" + name);
      }
    }
    auto found = clipIndex.find("file:" + name);
    if (found != clipIndex.end()) return found->second;
    try {
      return AddClip(AnimationClip::Load(name), "file:" + name);
    } catch (const ContentError& e) {
      // Wraps the clip's error in the place that refers to it, so the message names both the
      // controller's state and the clip file.
      Fail(r.file, where, std::string("clip \"") + name + "\": " + e.what());
    }
  }

  void Parameters(const Json& list) {
    for (size_t i = 0; i < list.size(); ++i) {
      const Json& p = list[i];
      std::string w = Index("parameters", i);
      r.Keys(p, w, {"name", "type", "default"});
      AnimParam ap;
      ap.name = r.String(p, "name", w, true);
      if (ap.name.empty()) Fail(r.file, Join(w, "name"), "empty name");
      ap.hash = AnimatorStringToHash(ap.name);
      // Compares hashes, not names, because FindParameter looks up by hash alone. Two different
      // names with the same hash are therefore refused as well.
      for (auto& other : c.parameters)
        if (other.hash == ap.hash) Fail(r.file, Join(w, "name"), "parameter \"" + ap.name + "\" is defined twice");
      std::string type = r.String(p, "type", w, true);
      const Json* def = r.Find(p, "default");
      std::string dw = Join(w, "default");
      if (type == "float") {
        ap.type = AnimParamType::Float;
        if (def) ap.defaultFloat = r.Number(*def, dw);
      } else if (type == "int") {
        ap.type = AnimParamType::Int;
        if (def) {
          if (!def->is_number_integer()) Fail(r.file, dw, "expected an integer, got " + JsonTypeName(*def));
          ap.defaultInt = def->get<int>();
        }
      } else if (type == "bool") {
        ap.type = AnimParamType::Bool;
        // The key is known to exist, so the false passed here is never used; the call serves for
        // its type check.
        if (def) ap.defaultBool = r.Bool(p, "default", w, false);
      } else if (type == "trigger") {
        ap.type = AnimParamType::Trigger;
        if (def) Fail(r.file, dw, "a trigger has no default");
      } else {
        Fail(r.file, Join(w, "type"), "expected \"float\", \"int\", \"bool\" or \"trigger\"");
      }
      c.parameters.push_back(std::move(ap));
    }
  }

  int Parameter(const std::string& name, const std::string& where) {
    // Conditions and speed parameters store this index rather than the name, so the order of
    // c.parameters must not change once layers are being read.
    int idx = c.FindParameter(AnimatorStringToHash(name));
    if (idx < 0) Fail(r.file, where, "unknown parameter \"" + name + "\"");
    return idx;
  }

  AnimTransition Transition(const Json& t, const std::string& w, const AnimLayer& layer, bool any) {
    // Transitions from any state may not have an exit time, and only they may say whether they can
    // lead back to the current state.
    if (any)
      r.Keys(t, w, {"to", "conditions", "duration", "fixedDuration", "offset", "canTransitionToSelf"});
    else
      r.Keys(t, w, {"to", "conditions", "hasExitTime", "exitTime", "duration", "fixedDuration", "offset"});
    AnimTransition tr;
    std::string to = r.String(t, "to", w, true);
    tr.to = -1;
    // Searches only its own layer, so a transition can't cross layers. State names are unique
    // within a layer, so at most one matches.
    for (size_t s = 0; s < layer.states.size(); ++s)
      if (layer.states[s].name == to) tr.to = static_cast<int>(s);
    if (tr.to < 0) Fail(r.file, Join(w, "to"), "no state \"" + to + "\" in layer \"" + layer.name + "\"");
    // Giving an exitTime switches it on without hasExitTime, and an explicit false switches it off
    // again. With hasExitTime alone the exit time is 1, the end of the first pass.
    tr.hasExitTime = r.Bool(t, "hasExitTime", w, r.Find(t, "exitTime") != nullptr);
    tr.exitTime = r.Float(t, "exitTime", w, 1.f);
    if (tr.exitTime < 0) Fail(r.file, Join(w, "exitTime"), "must not be negative");
    tr.duration = r.Float(t, "duration", w, 0.f);
    if (tr.duration < 0) Fail(r.file, Join(w, "duration"), "must not be negative");
    tr.fixedDuration = r.Bool(t, "fixedDuration", w, true);
    tr.offset = r.Float(t, "offset", w, 0.f);
    if (tr.offset < 0 || tr.offset > 1) Fail(r.file, Join(w, "offset"), "must be within 0..1");
    tr.canTransitionToSelf = r.Bool(t, "canTransitionToSelf", w, true);
    const Json& conds = r.Array(t, "conditions", w, false);
    for (size_t i = 0; i < conds.size(); ++i) {
      const Json& cj = conds[i];
      std::string cw = Index(Join(w, "conditions"), i);
      r.Keys(cj, cw, {"parameter", "mode", "threshold"});
      AnimCondition cond;
      cond.parameter = Parameter(r.String(cj, "parameter", cw, true), Join(cw, "parameter"));
      AnimParamType type = c.parameters[cond.parameter].type;
      std::string mode = r.String(cj, "mode", cw, false);
      // A bool or trigger without a mode means "is set". For numbers there is no such natural
      // reading, so a mode is required.
      if (mode.empty()) {
        if (type != AnimParamType::Trigger && type != AnimParamType::Bool)
          Fail(r.file, Join(cw, "mode"), "missing (a number parameter needs a comparison)");
        mode = "If";
      }
      static const std::pair<const char*, AnimConditionMode> modes[] = {
          {"If", AnimConditionMode::If},           {"IfNot", AnimConditionMode::IfNot},
          {"Greater", AnimConditionMode::Greater}, {"Less", AnimConditionMode::Less},
          {"Equals", AnimConditionMode::Equals},   {"NotEqual", AnimConditionMode::NotEqual}};
      bool known = false;
      for (auto& [n, m] : modes)
        if (mode == n) cond.mode = m, known = true;
      if (!known) Fail(r.file, Join(cw, "mode"), "unknown mode \"" + mode + "\"");
      bool fits = false;
      // A trigger can only be tested for being set, a bool for either value. Floats take Greater
      // and Less but no equality tests, while ints take all four comparisons.
      switch (type) {
        case AnimParamType::Trigger: fits = cond.mode == AnimConditionMode::If; break;
        case AnimParamType::Bool: fits = cond.mode == AnimConditionMode::If || cond.mode == AnimConditionMode::IfNot; break;
        case AnimParamType::Float: fits = cond.mode == AnimConditionMode::Greater || cond.mode == AnimConditionMode::Less; break;
        case AnimParamType::Int:
          fits = cond.mode != AnimConditionMode::If && cond.mode != AnimConditionMode::IfNot;
          break;
      }
      if (!fits) Fail(r.file, Join(cw, "mode"), "\"" + mode + "\" does not apply to parameter \"" + c.parameters[cond.parameter].name + "\"");
      bool needsThreshold = type == AnimParamType::Int || type == AnimParamType::Float;
      if (const Json* th = r.Find(cj, "threshold")) {
        if (!needsThreshold) Fail(r.file, Join(cw, "threshold"), "a bool or trigger condition has no threshold");
        cond.threshold = r.Number(*th, Join(cw, "threshold"));
        // Tested after Number, so that a threshold of the wrong type gets the general message
        // first and 1.5 for an int parameter gets this one.
        if (type == AnimParamType::Int && !th->is_number_integer())
          Fail(r.file, Join(cw, "threshold"), "expected an integer for an int parameter");
      } else if (needsThreshold) {
        Fail(r.file, Join(cw, "threshold"), "missing");
      }
      tr.conditions.push_back(cond);
    }
    // Since anyState transitions can't have an exit time, for them this means at least one
    // condition.
    if (tr.conditions.empty() && !tr.hasExitTime)
      Fail(r.file, w, "a transition needs conditions or an exit time");
    return tr;
  }

  void Layers(const Json& list) {
    if (list.empty()) Fail(r.file, "layers", "needs at least one layer");
    // Names first, so that transitions can point forward.
    for (size_t li = 0; li < list.size(); ++li) {
      const Json& lj = list[li];
      std::string lw = Index("layers", li);
      r.Keys(lj, lw, {"name", "weight", "defaultState", "states", "anyState"});
      AnimLayer layer;
      layer.name = r.String(lj, "name", lw, false);
      // An unnamed layer is called after its index, so the third becomes "Layer 2". Generated
      // names go through the duplicate check below as well.
      if (layer.name.empty()) layer.name = li == 0 ? "Base Layer" : "Layer " + std::to_string(li);
      for (auto& other : c.layers)
        if (other.name == layer.name) Fail(r.file, Join(lw, "name"), "layer \"" + layer.name + "\" is defined twice");
      layer.nameHash = AnimatorStringToHash(layer.name);
      // The base layer's weight field is accepted but not read; it is 1 whatever the file says.
      layer.defaultWeight = li == 0 ? 1.f : r.Float(lj, "weight", lw, 0.f);
      if (layer.defaultWeight < 0 || layer.defaultWeight > 1) Fail(r.file, Join(lw, "weight"), "must be within 0..1");
      const Json& states = r.Array(lj, "states", lw, true);
      if (states.empty()) Fail(r.file, Join(lw, "states"), "needs at least one state");
      for (size_t si = 0; si < states.size(); ++si) {
        std::string sw = Index(Join(lw, "states"), si);
        r.Keys(states[si], sw, {"name", "clip", "speed", "speedParameter", "writeDefaults", "transitions"});
        AnimState s;
        s.name = r.String(states[si], "name", sw, true);
        if (s.name.empty()) Fail(r.file, Join(sw, "name"), "empty name");
        for (auto& other : layer.states)
          if (other.name == s.name) Fail(r.file, Join(sw, "name"), "state \"" + s.name + "\" is defined twice");
        s.nameHash = AnimatorStringToHash(s.name);
        // States can be looked up by "State" or by "Layer.State"; the second form tells apart
        // equal names in different layers.
        s.fullPathHash = AnimatorStringToHash(layer.name + "." + s.name);
        layer.states.push_back(std::move(s));
      }
      std::string def = r.String(lj, "defaultState", lw, false);
      layer.defaultState = 0;
      if (!def.empty()) {
        // A given name must match: -1 stays if none does. Without a name the first state is the
        // default.
        layer.defaultState = -1;
        for (size_t s = 0; s < layer.states.size(); ++s)
          if (layer.states[s].name == def) layer.defaultState = static_cast<int>(s);
        if (layer.defaultState < 0) Fail(r.file, Join(lw, "defaultState"), "no state \"" + def + "\"");
      }
      c.layers.push_back(std::move(layer));
    }
    // The second pass reads what may refer to other states. c.layers no longer grows here, so the
    // reference to the layer stays valid while clips are being added.
    for (size_t li = 0; li < list.size(); ++li) {
      const Json& lj = list[li];
      std::string lw = Index("layers", li);
      AnimLayer& layer = c.layers[li];
      // The first pass has checked that the list exists and is an array, and has created one
      // AnimState per entry in the same order, so si fits both.
      const Json& states = lj["states"];
      for (size_t si = 0; si < states.size(); ++si) {
        const Json& sj = states[si];
        std::string sw = Index(Join(lw, "states"), si);
        AnimState& s = layer.states[si];
        if (const Json* clip = r.Find(sj, "clip")) s.clip = StateClip(*clip, Join(sw, "clip"), s.name);
        s.speed = r.Float(sj, "speed", sw, 1.f);
        std::string sp = r.String(sj, "speedParameter", sw, false);
        if (!sp.empty()) {
          s.speedParameter = Parameter(sp, Join(sw, "speedParameter"));
          if (c.parameters[s.speedParameter].type != AnimParamType::Float)
            Fail(r.file, Join(sw, "speedParameter"), "\"" + sp + "\" is not a float parameter");
        }
        s.writeDefaults = r.Bool(sj, "writeDefaults", sw, true);
        const Json& trs = r.Array(sj, "transitions", sw, false);
        for (size_t ti = 0; ti < trs.size(); ++ti)
          s.transitions.push_back(Transition(trs[ti], Index(Join(sw, "transitions"), ti), layer, false));
      }
      const Json& any = r.Array(lj, "anyState", lw, false);
      for (size_t ti = 0; ti < any.size(); ++ti)
        layer.anyState.push_back(Transition(any[ti], Index(Join(lw, "anyState"), ti), layer, true));
    }
  }

  // Gives every keyed channel one controller-wide binding and precomputes what each state writes.
  void Bind() {
    std::map<std::tuple<std::string, int, int, std::string>, int> index;
    std::map<std::string, int> objectIndex;
    std::map<std::string, int> functionIndex;
    for (auto& layer : c.layers) {
      for (auto& s : layer.states) {
        if (s.clip < 0) continue;
        const AnimationClip& clip = *c.clips[s.clip];
        for (auto& curve : clip.curves) {
          // Path, property, channel and name together identify a target value. Two states, even in
          // different layers, that both key position.x of "hand" get the same binding, which lets
          // their values be blended or overridden.
          auto key = std::make_tuple(curve.path, static_cast<int>(curve.property), static_cast<int>(curve.channel), curve.floatName);
          auto it = index.find(key);
          int b;
          if (it != index.end()) {
            b = it->second;
          } else {
            // Objects are numbered by path on first sight, so curves for several properties of one
            // object share one entry.
            auto oi = objectIndex.find(curve.path);
            int o;
            if (oi == objectIndex.end()) {
              o = static_cast<int>(c.objects.size());
              objectIndex[curve.path] = o;
              c.objects.push_back({});
              c.objects.back().path = curve.path;
            } else {
              o = oi->second;
            }
            b = static_cast<int>(c.bindings.size());
            index[key] = b;
            c.bindings.push_back({o, curve.property, curve.channel, curve.floatName});
            AnimBoundObject& obj = c.objects[o];
            // Lets an object's bindings be reached by property and channel. Floats and enabled
            // flags are lists, because an object can have any number of them under different
            // names.
            switch (curve.property) {
              case AnimProperty::Position: obj.position[curve.channel] = b; break;
              case AnimProperty::Rotation: obj.rotation[curve.channel] = b; break;
              case AnimProperty::Scale: obj.scale[curve.channel] = b; break;
              case AnimProperty::Color: obj.color[curve.channel] = b; break;
              case AnimProperty::Active: obj.active = b; break;
              case AnimProperty::Float: obj.floats.push_back(b); break;
              case AnimProperty::Enabled: obj.enabled.push_back(b); break;
            }
          }
          // One entry per curve in the clip's order, so curveBindings[i] belongs to
          // clip.curves[i]. Nothing may sort or thin out this list.
          s.curveBindings.push_back(b);
          layer.bindings.push_back(b);
        }
        for (auto& e : clip.events) {
          auto it = functionIndex.find(e.function);
          if (it == functionIndex.end()) {
            it = functionIndex.emplace(e.function, static_cast<int>(c.eventFunctions.size())).first;
            c.eventFunctions.push_back(e.function);
          }
          // Likewise parallel to clip.events. The numbers index c.eventFunctions, where each
          // function name appears once for the whole controller.
          s.eventFunctions.push_back(it->second);
        }
      }
      // The set operations below need sorted input, and unique removes only neighbours, so the
      // sort has to come first.
      std::sort(layer.bindings.begin(), layer.bindings.end());
      layer.bindings.erase(std::unique(layer.bindings.begin(), layer.bindings.end()), layer.bindings.end());
      for (auto& s : layer.states) {
        // An empty state gets no default bindings, so it doesn't reset what the layer's other
        // states key.
        if (s.clip < 0) continue;
        // Sorts a copy, since curveBindings has to stay in the order of the curves.
        std::vector<int> keyed = s.curveBindings;
        std::sort(keyed.begin(), keyed.end());
        // What the layer keys somewhere but this state doesn't: with layer bindings 0, 1, 2 and a
        // state keying 0 and 2, the result is 1. These are the channels a state with writeDefaults
        // puts back to rest.
        std::set_difference(layer.bindings.begin(), layer.bindings.end(), keyed.begin(), keyed.end(),
                            std::back_inserter(s.defaultBindings));
      }
    }
    for (size_t l = 0; l < c.layers.size(); ++l) {
      const auto& mine = c.layers[l].bindings;
      // An empty set lies within every set, so without this skip a layer whose clips have only
      // events would count as covered by each layer above it.
      if (mine.empty()) continue;
      for (size_t k = l + 1; k < c.layers.size(); ++k) {
        const auto& theirs = c.layers[k].bindings;
        // Both lists are sorted, as includes requires. If layer 0 keys 1 and 2, and layer 2 keys
        // 1, 2 and 5, then layer 0 is covered by 2. Two layers that cover it only jointly aren't
        // recorded.
        if (std::includes(theirs.begin(), theirs.end(), mine.begin(), mine.end()))
          c.layers[l].coveredBy.push_back(static_cast<int>(k));
      }
    }
  }
};

}  // namespace

int AnimatorController::FindParameter(int hash) const {
  // Returns an index into parameters, or -1. Hashes are unique there because Parameters refuses
  // repeats.
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].hash == hash) return static_cast<int>(i);
  return -1;
}

int AnimatorController::FindLayer(std::string_view layerName) const {
  for (size_t i = 0; i < layers.size(); ++i)
    if (layers[i].name == layerName) return static_cast<int>(i);
  return -1;
}

int AnimatorController::FindState(int layer, int hash) const {
  // A layer out of range gives -1, the same as an unknown state, so callers can pass an index
  // unchecked.
  if (layer < 0 || layer >= static_cast<int>(layers.size())) return -1;
  const auto& states = layers[layer].states;
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].nameHash == hash || states[i].fullPathHash == hash) return static_cast<int>(i);
  return -1;
}

std::shared_ptr<const AnimatorController> AnimatorController::Parse(const std::string& text, const std::string& file) {
  Json j = ParseJsonText(text, file);
  auto c = std::make_shared<AnimatorController>();
  c->file = file;
  // The reader refers to c->file, which is set just above and lives as long as the controller, and
  // not to the caller's string.
  ControllerParser p{Reader{c->file}, *c, nullptr, {}};
  p.r.Keys(j, "", {"parameters", "clips", "layers"});
  if (const Json* clips = p.r.Find(j, "clips")) {
    p.r.RequireObject(*clips, "clips");
    // Kept as a pointer into j, which lives to the end of this function and so through all the
    // parsing.
    p.inlineClips = clips;
  }
  p.Parameters(p.r.Array(j, "parameters", "", false));
  p.Layers(p.r.Array(j, "layers", "", true));
  p.Bind();
  return c;
}

std::shared_ptr<const AnimatorController> AnimatorController::Load(const std::string& name) {
  std::string shown = "animations/" + name + ".controller.json";
  if (!SafeName(name)) throw ContentError(shown + ": not a valid controller name");
  {
    // Follows the same pattern as AnimationClip::Load: the lock isn't held while reading. It also
    // must not be, because parsing loads clips, which take this same non-recursive mutex.
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    auto it = g_controllers.find(name);
    if (it != g_controllers.end()) return it->second;
  }
  auto path = AnimationsDir() / (name + ".controller.json");
  std::ifstream probe(path, std::ios::binary);
  if (!probe) throw ContentError(shown + ": cannot open file");
  std::string text((std::istreambuf_iterator<char>(probe)), std::istreambuf_iterator<char>());
  auto parsed = Parse(text, shown);
  // Parse creates the object as non-const, so casting the const away is allowed. The name is
  // written before the controller enters the cache, while no one else can see it.
  std::const_pointer_cast<AnimatorController>(parsed)->name = name;
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  g_controllers[name] = parsed;
  return parsed;
}

void AnimatorController::LoadAll() {
  namespace fs = std::filesystem;
  const fs::path dir = AnimationsDir();
  std::vector<std::string> controllers, clips;
  std::error_code ec;
  // The error_code forms stop the walk instead of throwing. A missing folder also ends up in ec
  // and is reported after the loop.
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    // Gives the form that Load expects, relative and with forward slashes: "ui/fade.clip.json"
    // below the animations folder becomes "ui/fade". A file that consists of the suffix alone is
    // skipped.
    std::string rel = it->path().lexically_relative(dir).generic_string();
    auto cut = [&](std::string_view suffix, std::vector<std::string>& into) {
      if (rel.size() > suffix.size() && rel.compare(rel.size() - suffix.size(), suffix.size(), suffix) == 0)
        into.push_back(rel.substr(0, rel.size() - suffix.size()));
    };
    cut(".controller.json", controllers);
    cut(".clip.json", clips);
  }
  if (ec) throw ContentError("animations: cannot list: " + ec.message());
  // Directory order is unspecified; sorting makes the load order, and so the first error reported,
  // the same on every run.
  std::sort(controllers.begin(), controllers.end());
  std::sort(clips.begin(), clips.end());
  // Clips go first so that a broken one is reported by itself and not through a controller. This
  // also checks clips that no controller uses, and the controllers then find theirs in the cache.
  for (const std::string& c : clips) AnimationClip::Load(c);
  for (const std::string& c : controllers) Load(c);
}

// For callers that can go on without a controller: a content error is logged and becomes null.
// Other exceptions still pass through.
std::shared_ptr<const AnimatorController> AnimatorController::TryLoad(const std::string& name) {
  try {
    return Load(name);
  } catch (const ContentError& e) {
    Log::Error(e.what());
    return nullptr;
  }
}

// Animators that hold a controller keep it, along with its clips. A later Load reads the files
// again and returns new objects, so pointers from before and after differ.
void AnimatorController::ClearCache() {
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  g_clips.clear();
  g_controllers.clear();
}

}  // namespace engine
