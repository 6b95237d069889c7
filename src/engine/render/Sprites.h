#pragma once
// Sprites from vector art: every content/art/**/*.svg is one sprite named by its path without the
// extension ("ragdoll/head"). 100 SVG units are one world unit; an optional data-pivot="x y" on
// the root element (0..1 from the bottom-left, default the centre) and data-slice="l t r b" (SVG
// units, for nine-slice panels).
//
// Each sprite is rasterised at a few detail levels (pixels per world unit) the first time a
// camera needs that level, and packed into shared atlas pages, so that a level draws in a few
// batches and stays crisp at every camera size and window size.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Textures.h"

namespace engine {

struct SpriteRegion {
  int page = -1;
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // normalised, margin included
  int x = 0, y = 0, w = 0, h = 0;        // texels of the art (margin excluded)
  Vec2 margin;                           // world size of the one-texel margin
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
  // Makes sure level is rasterised (all sprites at once) and returns the sprite's region.
  const SpriteRegion& Region(const Sprite& s, int level);
  // The level for a given number of screen pixels per world unit.
  static int LevelFor(float pixelsPerUnit);
  void EnsureLevel(int level);

  size_t count() const { return _entries.size(); }
  // Bytes of the sprites' own rasters kept beside the atlas pages (what the benchmarks report).
  size_t rasterBytes() const;
  std::vector<const Sprite*> All() const;

  // Raw straight-alpha pixels of a sprite at a level, for effects that build variants. Empty
  // when unavailable.
  const std::vector<uint32_t>* Pixels(const Sprite& s, int level);

 private:
  struct Entry {
    Sprite sprite;
    std::string svg;
    std::array<std::vector<uint32_t>, Sprite::kLevels> pixels;  // premultiplied, w*h
  };
  bool Rasterise(Entry& e, int level);

  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  TextureStore& _textures;
  std::vector<std::unique_ptr<Entry>> _entries;
  std::unordered_map<std::string, Entry*, Hash, std::equal_to<>> _byName;
  std::array<bool, Sprite::kLevels> _levelReady{};
  std::vector<int> _levelPages[Sprite::kLevels];
};

}  // namespace engine
