/*
 * Checks the synthesiser from recipe text to finished samples, without the audio service.
 * ParseRecipe or LoadRecipe fills a Recipe or reports an error, and Render turns the Recipe into
 * 16-bit samples with peak, rms and loop information. The parsing tests look at error messages and
 * damaged input; the rendering tests look at repeatability, level, length and how loops join. The
 * last test puts each JSON recipe in the content sound directory through the same steps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/audio/Synth.h"
#include "engine/core/Random.h"

namespace fs = std::filesystem;
using namespace engine::synth;

namespace {

const std::string kSoundDir = std::string(FB_CONTENT_DIR) + "/sounds";

// A parse failure is recorded but does not stop the helper, which goes on to render whatever the
// Recipe holds. The dir argument is where instruments given by name are looked up. The fixed rate
// makes one second 44100 samples.
Rendered RenderText(const std::string& text, const std::string& dir = {}) {
  Recipe r;
  std::string err;
  EXPECT_TRUE(ParseRecipe("test.json", text, r, err, dir)) << err;
  return Render(r, 44100);
}

// The step a listener would hear when a loop goes from its last sample to its first. The clip must
// not be empty.
int SeamJump(const Rendered& c) { return std::abs(c.samples.front() - c.samples.back()); }

// The yardstick for SeamJump: the largest step between neighbours within the clip, leaving out the
// wrap itself. A seam no larger than this is no rougher than the sound already is. Gives 0 for
// fewer than two samples.
int LargestInnerJump(const Rendered& c) {
  int m = 0;
  for (size_t i = 1; i < c.samples.size(); ++i) m = std::max(m, std::abs(c.samples[i] - c.samples[i - 1]));
  return m;
}

// A file that cannot be opened gives an empty string, which the caller has to check for.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

TEST(SynthParse, ErrorsNameTheFileAndTheField) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // Each expected text is a part of the message, including the path to the field. List indices
  // count from 0, so "gian" in the second layer is layers[1].gian, but steps in a note pattern
  // count from 1, so "H4" in "C4 H4" is step 2. In the pattern case, three steps of one beat make
  // 3 beats, which do not fit evenly into one bar of 4.
  const Case cases[] = {
      {"{", "test.json: malformed JSON"},
      {R"({"layers": [{"wave": "sine", "freq": 1e400}]})", "test.json: layers[0].freq: number too large (1e400)"},
      {"{}", "test.json: layers: missing"},
      {R"({"layers": []})", "test.json: layers: expected a non-empty list"},
      {R"({"layers": [{"wave": "sinus", "freq": 1}]})", "layers[0].wave: unknown wave \"sinus\""},
      {R"({"layers": [{"wave": "sine", "freq": "high"}]})", "layers[0].freq: expected a number or a list"},
      {R"({"layers": [{"wave": "sine"}]})", "layers[0].freq: missing"},
      {R"({"layers": [{"wave": "sine", "freq": 1, "env": {"decay": -1}}]})", "layers[0].env.decay: must be between"},
      {R"({"layers": [{"wave": "noise"}, {"wave": "noise", "gian": 1}]})", "layers[1].gian: unknown field"},
      {R"({"layers": [{"wave": "sine", "freq": [[0.2, 100], [0.1, 50]]}]})", "layers[0].freq[1]: points must be in time order"},
      {R"({"layers": [{"wave": "sine", "freq": [[0.2]]}]})", "layers[0].freq[0]: expected [seconds, value]"},
      {R"({"layers": [{"wave": "sine", "freq": 100, "env": {"sustain": 1}}]})", "layers[0].length: a sustaining envelope needs a length"},
      {R"({"loop": true, "layers": [{"wave": "noise"}]})", "length: a loop needs a length"},
      {R"({"seed": -4, "layers": [{"wave": "noise"}]})", "seed: expected a whole number"},
      {R"({"layers": [{"wave": "noise", "filters": [{"type": "notch", "cutoff": 100}]}]})", "layers[0].filters[0].type: unknown filter"},
      {R"({"layers": [{"wave": "noise"}], "effects": [{"type": "chorus"}]})", "effects[0].type: unknown effect"},
      {R"({"music": {"bars": 1}, "instruments": {"a": {"layers": [{"wave": "sine"}]}}, "tracks": [{"instrument": "b", "notes": "C4"}]})",
       "tracks[0].instrument: no instrument \"b\""},
      {R"({"music": {"bars": 1}, "instruments": {"a": {"layers": [{"wave": "sine"}]}}, "tracks": [{"instrument": "a", "notes": "C4 H4"}]})",
       "tracks[0].notes: \"H4\" at step 2 is not a note"},
      {R"({"music": {"bars": 1}, "instruments": {"a": {"layers": [{"wave": "sine"}]}}, "tracks": [{"instrument": "a", "notes": "- C4"}]})",
       "tracks[0].notes: \"-\" at step 1 holds nothing"},
      {R"({"music": {"bars": 1}, "instruments": {"a": {"layers": [{"wave": "sine"}]}}, "tracks": [{"instrument": "a", "step": 1, "notes": "C4 . ."}]})",
       "tracks[0].notes: a pattern of 3 beats does not divide the loop's 4 beats"},
      {R"({"music": {"bars": 1}, "instruments": {"a": "../../etc/passwd"}, "tracks": [{"instrument": "a", "notes": "C4"}]})",
       "instruments.a: bad sound name"},
      {R"({"music": {"bars": 1}, "instruments": {"a": "no_such_sound"}, "tracks": [{"instrument": "a", "notes": "C4"}]})",
       "no_such_sound.json: cannot be read"},
      {R"({"music": {"bars": 1}, "instruments": {"a": "kick"}, "tracks": [{"instrument": "a", "notes": "C4"}]})",
       "instruments.a: \"kick\" is not marked as an instrument"},
  };
  for (const Case& c : cases) {
    Recipe r;
    std::string err;
    // The real sound directory is needed for the last rows: "kick" must be found there to be
    // refused as an instrument, while "no_such_sound" must not be found.
    EXPECT_FALSE(ParseRecipe("test.json", c.text, r, err, kSoundDir)) << c.text;
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(err.rfind("test.json: ", 0), 0u) << err;
    EXPECT_NE(err.find(c.expected), std::string::npos) << "got: " << err << "\nwanted: " << c.expected;
  }
}

TEST(SynthParse, MangledRecipesFailCleanly) {
  // Every prefix and a few hundred seeded byte changes of a real recipe either parse or fail with
  // a message; none crashes or renders something absurd.
  const std::string good = ReadFile(kSoundDir + "/music_play.json");
  // An empty text would skip the prefix loop and leave no characters to change in the second one.
  ASSERT_FALSE(good.empty());
  // A fixed seed repeats the same damage on each run, so a failure can be reproduced.
  engine::Rng rng(7);
  const char junk[] = "{}[]\",:0-9.e+ ";
  int parsed = 0;
  // Cuts the text at 0, 7, 14 and so on, a sample of the prefixes. A cut that still parses is
  // accepted; one that fails must say why.
  for (size_t cut = 0; cut < good.size(); cut += 7) {
    Recipe r;
    std::string err;
    if (!ParseRecipe("m.json", good.substr(0, cut), r, err, kSoundDir)) {
      EXPECT_FALSE(err.empty());
    }
  }
  for (int i = 0; i < 400; ++i) {
    std::string s = good;
    // Overwrites up to three characters, fewer if the same place is drawn twice. The - 1 leaves
    // out the string's terminating zero.
    for (int k = 0; k < 3; ++k) s[rng.Range(0, static_cast<int>(s.size()))] = junk[rng.Range(0, sizeof(junk) - 1)];
    Recipe r;
    std::string err;
    if (ParseRecipe("m.json", s, r, err, kSoundDir)) {
      ++parsed;
      // Damage can hit the tempo or the bar count and still parse, so the parser has to keep the
      // loop within 60 s: beats * 60 / tempo, as in 4 * 60 / 120 = 2 s.
      EXPECT_LE(r.music.Beats() * 60.0 / r.music.tempo, 60.0);
    } else {
      EXPECT_EQ(err.rfind("m.json: ", 0), 0u) << err;
    }
  }
  // At least one of the 400 changed recipes must be refused, which shows that the damage has an
  // effect.
  EXPECT_LT(parsed, 400);
}

TEST(Synth, RenderingIsDeterministicAndFollowsTheSeed) {
  const std::string recipe = R"({"seed": 5, "layers": [
      {"wave": "noise", "env": {"decay": 0.1}, "filters": [{"type": "bandpass", "cutoff": [[0, 500], [0.1, 3000]]}]},
      {"wave": "saw", "freq": [[0, 200], [0.1, 80]], "env": {"decay": 0.2}}],
      "effects": [{"type": "reverb", "size": 0.4}, {"type": "delay", "time": 0.05}]})";
  Rendered a = RenderText(recipe);
  Rendered b = RenderText(recipe);
  // Checked first, so that two empty clips cannot pass as equal.
  ASSERT_GT(a.samples.size(), 4000u);
  EXPECT_EQ(a.samples, b.samples);
  std::string reseeded = recipe;
  // The 9 is the length of the text "seed": 5 with its quotes, so only the seed differs between
  // the two recipes.
  reseeded.replace(reseeded.find("\"seed\": 5"), 9, "\"seed\": 6");
  EXPECT_NE(RenderText(reseeded).samples, a.samples);
}

TEST(Synth, PeakIsNormalisedAndSweepsAreExponential) {
  Rendered c = RenderText(R"({"peak": -6, "layers": [{"wave": "sine", "freq": 440, "length": 0.5, "env": {"attack": 0.01, "sustain": 1}}]})");
  // -6 dB is 10^(-6/20), about 0.501 of full scale.
  EXPECT_NEAR(c.peak, std::pow(10.0, -6.0 / 20.0), 0.002);
  // The tail is 0.05 * 4 / 3, about 0.067 s, giving 0.567 s in all, or some 24990 samples.
  EXPECT_NEAR(c.samples.size() / 44100.0, 0.5 + 0.05 * 4.0 / 3.0, 0.01);  // gate, then the release tail

  // With the exponential flag set, halfway between 100 and 400 is their geometric mean, sqrt(100 *
  // 400) = 200, where a straight line would give 250. Past the last point the curve holds its
  // value.
  engine::synth::Curve sweep{{{0.f, 100.f}, {1.f, 400.f}}, true};
  size_t cursor = 0;
  EXPECT_NEAR(sweep.At(0.5f, cursor), 200.f, 0.01f);
  EXPECT_NEAR(sweep.At(2.f, cursor), 400.f, 0.01f);
  engine::synth::Curve linear{{{0.f, 0.f}, {1.f, 1.f}, {2.f, 0.f}}, false};
  // The cursor belongs to the caller and is passed from call to call, so it starts at 0 again for
  // another curve.
  cursor = 0;
  EXPECT_NEAR(linear.At(1.5f, cursor), 0.5f, 1e-6f);
  EXPECT_NEAR(linear.At(0.25f, cursor), 0.25f, 1e-6f);  // going back in time still works
}

TEST(Synth, MusicLoopFoldsTailsAndHasExactLength) {
  // One bar at 120 bpm is 2 s. The last eighth's long ring runs past the end and must come back
  // in at the start, so the loop joins without a jump.
  const std::string recipe = R"({"music": {"tempo": 120, "bars": 1},
      "instruments": {"ring": {"layers": [{"wave": "sine", "env": {"attack": 0.005, "decay": 1.5}}]}},
      "tracks": [{"instrument": "ring", "notes": ". . . . . . . A4"}]})";
  // Seven rests of 0.25 s put the note at 1.75 s, only 0.25 s before the loop ends, while its
  // decay is 1.5 s.
  Rendered c = RenderText(recipe);
  // 4 beats * 0.5 s * 44100 = 88200: the ring must not lengthen the loop.
  ASSERT_EQ(c.samples.size(), 88200u);
  EXPECT_TRUE(c.loop);
  int headEnergy = 0;
  // The bar opens with rests, so any sound in these first 200 samples can only be the folded tail.
  for (int i = 0; i < 200; ++i) headEnergy = std::max(headEnergy, std::abs(c.samples[i]));
  EXPECT_GT(headEnergy, 3000) << "the tail did not wrap to the start";
  EXPECT_LE(SeamJump(c), LargestInnerJump(c));
  EXPECT_LT(SeamJump(c), 1200);
}

TEST(Synth, OneShotLoopsCrossFadeTheirSeam) {
  // 100.3 Hz does not fit a whole number of cycles in 0.5 s: a plain cut would jump.
  Rendered c = RenderText(R"({"loop": true, "length": 0.5, "layers": [
      {"wave": "saw", "freq": 100.3, "env": {"attack": 0, "sustain": 1}},
      {"wave": "noise", "gain": 0.2, "env": {"attack": 0, "sustain": 1}}]})");
  // 0.5 s * 44100 = 22050: the cross-fade must leave the requested length as it is.
  ASSERT_EQ(c.samples.size(), 22050u);
  EXPECT_LE(SeamJump(c), LargestInnerJump(c));
  // A saw wave makes large steps of its own, which leaves the comparison above lenient; this fixed
  // limit is the stricter guard.
  EXPECT_LT(SeamJump(c), 3000);
}

TEST(Synth, EveryShippedRecipeRendersWithSaneLevels) {
  int count = 0;
  for (const auto& e : fs::directory_iterator(kSoundDir)) {
    if (e.path().extension() != ".json") continue;
    std::string name = e.path().stem().string();
    // Adds the recipe's name to any failure below, as the directory is walked in no fixed order.
    SCOPED_TRACE(name);
    Recipe r;
    std::string err;
    ASSERT_TRUE(LoadRecipe(kSoundDir, name, r, err)) << err;
    Rendered c = Render(r, 44100);
    ++count;
    ASSERT_GT(c.samples.size(), 1000u);
    EXPECT_LE(c.peak, 0.9f) << "too hot: leave headroom for the mix";
    EXPECT_GT(c.rms, 0.01f) << "nearly silent";
    EXPECT_LT(c.samples.size() / 44100.0, r.loop ? 30.0 : 3.5);
    if (r.isMusic) {
      double exact = r.music.Beats() * 60.0 / r.music.tempo * 44100.0;
      // A music loop must be the exact length of its beats, rounded to a whole sample, or it would
      // drift from its tempo with each pass.
      EXPECT_EQ(static_cast<double>(c.samples.size()), std::round(exact));
    }
    if (r.loop) {
      EXPECT_LE(SeamJump(c), LargestInnerJump(c));
      EXPECT_LT(SeamJump(c), 1600);  // 5 % of full scale
    } else if (!r.instrument) {
      // A one-shot that stops far from zero would click; 100 is about 0.3 % of full scale. Recipes
      // marked as instruments are not held to this.
      EXPECT_LT(std::abs(c.samples.back()), 100) << "one-shots end at rest";
    }
  }
  // A wrong or nearly empty directory would otherwise pass, since the loop would have little or
  // nothing to check.
  EXPECT_GE(count, 30);
}
