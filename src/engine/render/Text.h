#pragma once
// Text: TrueType fonts with a glyph cache per pixel size, so that text is drawn at the window's
// real resolution and stays crisp at every window size. Outlined glyphs (for bold game numbers)
// are cached separately.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/DrawList.h"
#include "engine/render/Textures.h"

namespace engine {

enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

struct TextStyle {
  float size = 48;  // canvas pixels (line height of the font's em)
  Color color = Color::white();
  TextAnchor anchor = TextAnchor::MiddleCenter;
  float outline = 0;  // canvas pixels; 0 for none
  Color outlineColor{0.12f, 0.12f, 0.16f, 1};
  Vec2 shadowOffset{0, 0};  // canvas pixels, y down; zero for none
  Color shadowColor{0, 0, 0, 0.35f};
  bool wrap = false;  // wrap words at the rect width
  float lineSpacing = 1.0f;
  // Drawn this many times larger than `size` (text that pops or grows). Its glyphs come from a
  // few cached sizes a quarter octave apart, scaled by what is left over, so an animation opens
  // no new font size each frame. 1: drawn at exactly `size`, as crisp as it gets.
  float scale = 1.0f;
};

class FontCache {
 public:
  explicit FontCache(TextureStore& textures);
  ~FontCache();

  // Registers a font file under a name; the first registered font is the default. The game's
  // "Bold" font (Quicksand Bold, else DejaVu Sans Bold) is registered by the renderer.
  bool AddFont(const std::string& name, const std::string& file);
  bool HasFont(std::string_view name) const;

  struct Glyph {
    int page = -1;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    int w = 0, h = 0;      // bitmap pixels
    int ox = 0, oy = 0;    // bitmap offset from the pen (x) and the line top (y)
    int advance = 0;
    // Streaming: the bitmap is not made yet (drawn from a later frame on; the metrics are right).
    bool pending = false;
    int minx = 0;
  };
  struct SizedFont;
  // A font at a pixel size (and outline width in pixels); nullptr when the font is unknown.
  SizedFont* Get(std::string_view font, int pixelSize, int outlinePx);
  const Glyph* GlyphOf(SizedFont* f, uint32_t codepoint);
  int LineHeight(SizedFont* f) const;
  int Ascent(SizedFont* f) const;
  int Kerning(SizedFont* f, uint32_t prev, uint32_t cp) const;
  size_t sizeCount() const { return _sized.size(); }  // font sizes opened so far
  // Streaming (a GPU window): new glyphs' bitmaps are made within a few milliseconds a frame, the
  // rest in the frames after (a screen that opens with a lot of new text does not stall), and
  // text warmed ahead of use is made in the frames' spare budget; off, every glyph is made when
  // first asked for (the same picture on every run).
  void SetStreaming(bool on) { _streaming = on; }
  bool streaming() const { return _streaming; }
  // Once a frame, before drawing: the budget starts again.
  void BeginFrame();
  // After drawing: warms what is queued while the frame's budget lasts.
  void EndFrame();
  // Streaming: the glyphs of a text and the digits at a size (and outline), made ahead of use.
  void QueueWarm(std::string_view font, int pixelSize, int outlinePx, std::string_view text);
  size_t warmQueued() const { return _warm.size(); }
  // Streaming: glyphs asked for since BeginFrame whose bitmaps wait.
  int pendingAsked() const { return _pendingAsked; }

 private:
  struct FontFile {
    std::string name, file;
  };
  bool BudgetLeft() const;
  void MakeBitmap(SizedFont* f, uint32_t cp, Glyph& g);
  static constexpr double kBudgetMs = 3.0;
  struct Warm {
    std::string font, text;
    int px = 0, outlinePx = 0;
    int pass = 0;     // 0/1: the text and the digits plain, 2/3: outlined
    size_t next = 0;  // byte offset in that pass's string
  };
  std::deque<Warm> _warm;
  TextureStore& _textures;
  bool _streaming = false;
  uint64_t _spentTicks = 0;  // spent making bitmaps since BeginFrame
  int _pendingAsked = 0;
  std::vector<FontFile> _files;
  std::unordered_map<uint64_t, std::unique_ptr<SizedFont>> _sized;
};

// Next UTF-8 code point of s from i (advances i); U+FFFD for bad bytes.
uint32_t NextCodepoint(std::string_view s, size_t& i);

}  // namespace engine
