#pragma once
// Sprites from vector art: every content/art/**/*.svg is one sprite named by its path without the
// extension ("ragdoll/head"). 100 SVG units are one world unit; an optional data-pivot="x y" on
// the root element (0..1 from the bottom-left, default the centre) and data-slice="l t r b" (SVG
// units, for nine-slice panels).
//
// A sprite has a few detail levels (pixels per world unit). Each sprite is rasterised at a level
// the first time something draws it at that level, and packed into that level's shared atlas
// pages, so that a level draws in a few batches and stays crisp at every camera and window size,
// while art never drawn at a level takes no room there.
//
// Two ways to get there (SetStreaming): in place, the frame that first asks for a sprite at a
// level rasterises it (pictures are the same on every run: headless runs, screenshots, the
// software window); streaming (the GPU window), workers rasterise it while the frame draws the
// sprite's nearest level that is ready, and Update packs what they finished, a slice per frame;
// the pages then live on the GPU only.
#include <array>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Textures.h"

namespace engine {

struct SpriteRegion {
  int page = -1;                         // -1: not packed (nothing ready to draw)
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // normalised, margin included
  int x = 0, y = 0, w = 0, h = 0;        // texels of the art (margin excluded)
  Vec2 margin;                           // world size of the one-texel margin
  float ppu = 0;                         // texels per world unit of this region
  int level = 0;                         // the detail level the region belongs to
  bool opaque = false;                   // every texel of the art is fully opaque
  // The largest rectangle found by trimming partly transparent edge rows and columns inside which
  // every texel is fully opaque (texels of the art, exclusive max; empty when there is none): art
  // with a soft or partly covered edge row (a stretched sky) still hides what is behind it there.
  int opaqueX0 = 0, opaqueY0 = 0, opaqueX1 = 0, opaqueY1 = 0;
};

struct Sprite {
  static constexpr int kLevels = 4;
  static constexpr float kLevelPpu[kLevels] = {32.f, 64.f, 128.f, 256.f};

  std::string name;
  std::string file;
  Vec2 size;   // world units
  Vec2 pivot;  // 0..1 from the bottom-left
  std::array<float, 4> slice{};  // nine-slice borders l, t, r, b in world units (0: none)
  std::array<SpriteRegion, kLevels> levels;
  // Pixels per unit of a level (lower than the nominal one for very large art).
  std::array<float, kLevels> ppu{};
  int index = -1;  // in its library

  // Local rectangle (world units, relative to the pivot).
  Vec2 min() const { return {-pivot.x * size.x, -pivot.y * size.y}; }
  Vec2 max() const { return {(1 - pivot.x) * size.x, (1 - pivot.y) * size.y}; }
};

class SpriteLibrary {
 public:
  explicit SpriteLibrary(TextureStore& textures) : _textures(textures) {}
  ~SpriteLibrary();

  // Reads every .svg below dir (recursively). Bad files are logged with their name and skipped.
  // Returns the number of sprites loaded.
  int LoadDirectory(const std::string& dir);
  // Adds one sprite from SVG text (tests, generated art). False with a logged error when the
  // text is not usable art.
  bool AddSvg(const std::string& name, const std::string& svgText, const std::string& fileForMessages);

  const Sprite* Find(std::string_view name) const;
  // The sprite's region at a level, rasterised and packed on first use. Streaming, a level not
  // ready yet gives the nearest level that is (finer first; page -1 when none is): use the
  // region's own ppu and level.
  const SpriteRegion& Region(const Sprite& s, int level);
  // The level for a given number of screen pixels per world unit.
  static int LevelFor(float pixelsPerUnit);

  // Streaming: rasterise on workers and keep the pages on the GPU only (see the top). Set before
  // anything is drawn.
  void SetStreaming(bool on);
  bool streaming() const { return _streaming; }
  // Once a frame, before drawing: packs what the workers finished, up to a texel budget (in the
  // browser build, which has no threads, it rasterises a slice of the queue here).
  void Update();
  // Waits for every sprite asked for so far and packs it (tests, pictures that must be complete).
  void Finish();
  // Asks for every sprite at a level ahead of use, behind what drawing asks for (streaming).
  void Prefetch(int level);
  // Streaming: sprites asked for since the last Update that had no level ready to draw.
  int missing() const { return _missing; }
  // Streaming: a sprite asked for with no level ready at all is made at once while this much of
  // the frame's time (ms, since Update) allows: the few new sprites of a frame show at once, a
  // whole new scene still streams.
  void SetFirstDrawBudget(double ms) { _firstDrawBudgetMs = ms; }

  size_t count() const { return _entries.size(); }
  // Bytes of the sprites' own rasters kept beside the atlas pages (what the benchmarks report).
  size_t rasterBytes() const;
  // Sprites packed at each level (what the benchmarks report).
  std::array<int, Sprite::kLevels> packedPerLevel() const;
  std::vector<const Sprite*> All() const;

  // Raw straight-alpha pixels of a sprite at a level, for effects that build variants. Empty
  // when unavailable.
  const std::vector<uint32_t>* Pixels(const Sprite& s, int level);

 private:
  // One sprite rasterised at one level.
  struct Raster {
    std::vector<uint32_t> px;  // premultiplied, w*h
    SpriteRegion region;       // size, ppu and opacity filled in
    bool ok = false;
  };
  enum class State : uint8_t { None, Queued, Ready, Failed };
  struct Entry {
    Sprite sprite;
    std::shared_ptr<const std::string> svg;  // a job holds it while a worker reads it
    uint32_t generation = 0;                 // bumped when the art is replaced
    std::array<std::vector<uint32_t>, Sprite::kLevels> pixels;  // kept for effects (Pixels)
    std::array<State, Sprite::kLevels> state{};      // main thread
    std::array<bool, Sprite::kLevels> urgent{};      // main thread: asked for by drawing
    std::array<bool, Sprite::kLevels> taken{};       // under _mutex: a worker has it
  };
  struct Job {
    Entry* e = nullptr;
    int level = 0;
    uint32_t generation = 0;
    std::shared_ptr<const std::string> svg;
    Vec2 size;
    Raster raster;
  };
  static Raster Rasterise(const std::string& svg, Vec2 size, int level);
  Entry* EntryOf(const Sprite& s) const;
  bool TakeJob(Job& job);  // under _mutex
  void RunHere(size_t maxJobs, double budgetMs);
  void Pack(Entry& e, int level, Raster& r);
  void Request(Entry& e, int level, bool front);
  void StartWorkers();
  void StopWorkers();
  void WorkerLoop();
  // AddSvg after the picture was test-read (`read`, else why not).
  bool AddSvgRead(const std::string& name, const std::string& svg, const std::string& file, bool read,
                  const std::string& readError);

  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  TextureStore& _textures;
  std::vector<std::unique_ptr<Entry>> _entries;
  std::unordered_map<std::string, Entry*, Hash, std::equal_to<>> _byName;
  bool _streaming = false;
  int _missing = 0;
  double _firstDrawBudgetMs = 4.0;
  uint64_t _firstDrawTicks = 0;  // spent on such sprites since Update

  // Streaming work: asked (drawing first, prefetch behind), then done by the workers.
  std::mutex _mutex;
  std::condition_variable _wake, _settled;
  std::deque<Job> _urgent, _background, _done;
  int _busy = 0;  // jobs a worker holds
  bool _stop = false;
  std::vector<std::thread> _workers;
};

}  // namespace engine
