// soundcheck: renders sound recipes to WAV files and prints their levels, so that clips can be
// listened to, measured (sox x.wav -n stat) and looked at (sox x.wav -n spectrogram).
//   soundcheck <sound dir> <out dir> [name...]     (no names: every recipe in the directory)
// Exits non-zero when a recipe fails to parse.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/Synth.h"

namespace fs = std::filesystem;
using namespace engine::synth;

static double Db(double v) { return v > 0 ? 20.0 * std::log10(v) : -120.0; }

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: soundcheck <sound dir> <out dir> [name...]\n");
    return 2;
  }
  std::string dir = argv[1], out = argv[2];
  std::vector<std::string> names;
  for (int i = 3; i < argc; ++i) names.push_back(argv[i]);
  if (names.empty()) {
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
  }
  fs::create_directories(out);
  int failures = 0;
  // "loud" is the loudest 50 ms stretch: how hard a short hit lands, comparable across clips.
  // "bright" is the RMS frequency (from the energy of the first difference): warm sounds sit
  // low, hiss and clicks high.
  std::printf("%-18s %8s %8s %8s %8s %9s %s\n", "clip", "seconds", "peak dB", "rms dB", "loud dB", "bright Hz",
              "notes");
  for (const std::string& n : names) {
    Recipe r;
    std::string err;
    if (!LoadRecipe(dir, n, r, err)) {
      std::printf("%-18s ERROR %s\n", n.c_str(), err.c_str());
      ++failures;
      continue;
    }
    Rendered c = Render(r, 44100);
    std::string note = r.instrument ? "instrument" : "";
    if (c.loop && c.samples.size() > 2) {
      int maxJump = 0;
      for (size_t i = 1; i < c.samples.size(); ++i) maxJump = std::max(maxJump, std::abs(c.samples[i] - c.samples[i - 1]));
      int seam = std::abs(c.samples.front() - c.samples.back());
      note += "loop " + std::to_string(c.samples.size()) + " samples, seam jump " + std::to_string(seam) +
              " (largest inside " + std::to_string(maxJump) + ")";
    }
    const size_t win = c.rate / 20, hop = c.rate / 100;
    double loud = 0;
    for (size_t at = 0; at < c.samples.size(); at += hop) {
      double sum = 0;
      size_t end = std::min(c.samples.size(), at + win);
      for (size_t i = at; i < end; ++i) sum += double(c.samples[i]) * c.samples[i];
      loud = std::max(loud, std::sqrt(sum / win) / 32767.0);
    }
    double e0 = 0, e1 = 0;
    for (size_t i = 1; i < c.samples.size(); ++i) {
      double d = double(c.samples[i]) - c.samples[i - 1];
      e0 += double(c.samples[i]) * c.samples[i];
      e1 += d * d;
    }
    double bright = e0 > 0 ? c.rate / (2 * 3.14159265358979) * std::sqrt(e1 / e0) : 0;
    std::printf("%-18s %8.3f %8.2f %8.2f %8.2f %9.0f %s\n", n.c_str(), c.samples.size() / double(c.rate), Db(c.peak),
                Db(c.rms), Db(loud), bright, note.c_str());
    if (!WriteWav(out + "/" + n + ".wav", c)) {
      std::printf("%-18s ERROR cannot write %s\n", n.c_str(), (out + "/" + n + ".wav").c_str());
      ++failures;
    }
  }
  return failures ? 1 : 0;
}
