/*
 * Rasterises font glyphs on demand, packs them into shared texture pages and gives back their
 * metrics and texture coordinates. A font name, size and outline lead through Get to a cached
 * SizedFont, and GlyphOf then finds or measures a glyph in it and has MakeBitmap draw it when time
 * allows. With streaming on, that work draws on one time allowance, which BeginFrame resets before
 * drawing; EndFrame spends what is left on queued warm-up text. Without streaming the allowance
 * never runs out.
 */
#include "engine/render/Text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {

// `fill` is borrowed: the FontCache's map owns both fonts, and the destructor never touches
// `fill`, so they can be destroyed in either order.
struct FontCache::SizedFont {
  TTF_Font* font = nullptr;
  SizedFont* fill = nullptr;  // for outlined fonts: the same font without outline
  int outline = 0;
  int height = 0, ascent = 0;
  std::unordered_map<uint32_t, Glyph> glyphs;
  ~SizedFont() {
    if (font) TTF_CloseFont(font);
  }
};

// The caller must ensure i < s.size(). A broken sequence leaves i on the byte that did not fit, so
// decoding resumes there. Example: E2 82 AC has n = 2, the lead byte gives 2, then 0x82, then
// 0x20AC.
uint32_t NextCodepoint(std::string_view s, size_t& i) {
  unsigned char c = (unsigned char)s[i++];
  if (c < 0x80) return c;
  int n = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : -1;
  if (n < 0) return 0xfffd;
  uint32_t cp = c & (0x3f >> n);
  for (int k = 0; k < n; ++k) {
    if (i >= s.size() || ((unsigned char)s[i] & 0xc0) != 0x80) return 0xfffd;
    cp = (cp << 6) | ((unsigned char)s[i++] & 0x3f);
  }
  return cp > 0x10ffff ? 0xfffd : cp;
}

FontCache::FontCache(TextureStore& textures) : _textures(textures) {
  if (!TTF_WasInit() && TTF_Init() != 0) Log::Error(std::string("text: cannot start the font library: ") + TTF_GetError());
}

FontCache::~FontCache() { _sized.clear(); }

bool FontCache::AddFont(const std::string& name, const std::string& file) {
  // Opened only to prove that the file loads; Get opens it again for each size.
  TTF_Font* probe = TTF_OpenFont(file.c_str(), 16);
  if (!probe) {
    Log::Warning("text: cannot open font " + file + " (" + TTF_GetError() + ")");
    return false;
  }
  TTF_CloseFont(probe);
  for (auto& f : _files)
    if (f.name == name) {
      f.file = file;
      return true;
    }
  _files.push_back({name, file});
  return true;
}

bool FontCache::HasFont(std::string_view name) const {
  for (auto& f : _files)
    if (f.name == name) return true;
  return false;
}

FontCache::SizedFont* FontCache::Get(std::string_view name, int pixelSize, int outlinePx) {
  if (_files.empty()) return nullptr;
  size_t index = 0;
  for (size_t i = 0; i < _files.size(); ++i)
    if (_files[i].name == name) index = i;  // unknown names fall back to the default font
  pixelSize = std::clamp(pixelSize, 4, 512);
  outlinePx = std::clamp(outlinePx, 0, 64);
  // The clamps above keep size and outline inside their own bit fields, so different combinations
  // cannot share a key. Sizes 2 and 4 both clamp to 4 and share one font.
  uint64_t key = ((uint64_t)index << 40) | ((uint64_t)pixelSize << 16) | (uint64_t)outlinePx;
  auto it = _sized.find(key);
  if (it != _sized.end()) return it->second.get();
  auto f = std::make_unique<SizedFont>();
  f->font = TTF_OpenFont(_files[index].file.c_str(), pixelSize);
  if (!f->font) {
    Log::Error("text: cannot open font " + _files[index].file);
    return nullptr;
  }
  TTF_SetFontHinting(f->font, TTF_HINTING_LIGHT);
  // Read before the outline is set, so an outlined font reports the line metrics of the plain one.
  f->height = TTF_FontHeight(f->font);
  f->ascent = TTF_FontAscent(f->font);
  if (outlinePx > 0) {
    TTF_SetFontOutline(f->font, outlinePx);
    f->outline = outlinePx;
    // Recurses once at most, since outline 0 skips this branch. The nested call may grow _sized,
    // which is harmless because this font is not in it yet and the map holds pointers.
    f->fill = Get(_files[index].name, pixelSize, 0);
  }
  SizedFont* raw = f.get();
  _sized.emplace(key, std::move(f));
  return raw;
}

int FontCache::LineHeight(SizedFont* f) const { return f ? f->height : 0; }
int FontCache::Ascent(SizedFont* f) const { return f ? f->ascent : 0; }
int FontCache::Kerning(SizedFont* f, uint32_t prev, uint32_t cp) const {
  if (!f || !prev) return 0;
  // Kerning comes from the plain font when there is one, as the advances do, so outlined and plain
  // text line up.
  return TTF_GetFontKerningSizeGlyphs32(f->fill ? f->fill->font : f->font, prev, cp);
}

const FontCache::Glyph* FontCache::GlyphOf(SizedFont* f, uint32_t cp) {
  if (!f) return nullptr;
  auto it = f->glyphs.find(cp);
  if (it != f->glyphs.end()) {
    Glyph& g = it->second;
    if (g.pending && BudgetLeft()) MakeBitmap(f, cp, g);
    _pendingAsked += g.pending;
    return &g;
  }
  const uint64_t start = SDL_GetPerformanceCounter();
  Glyph g;
  TTF_Font* metricsFont = f->fill ? f->fill->font : f->font;
  // A character the font lacks is replaced before the insert, so the glyph is stored under the
  // replacement's code point.
  if (!TTF_GlyphIsProvided32(metricsFont, cp)) cp = TTF_GlyphIsProvided32(metricsFont, 0xfffd) ? 0xfffd : '?';
  int maxx = 0, miny = 0, maxy = 0, adv = 0;
  TTF_GlyphMetrics32(metricsFont, cp, &g.minx, &maxx, &miny, &maxy, &adv);
  g.advance = adv;
  auto [at, fresh] = f->glyphs.emplace(cp, g);
  // Stopped before MakeBitmap, which adds its own time.
  _spentTicks += SDL_GetPerformanceCounter() - start;
  // Streaming, the bitmap may wait for a later frame: the metrics (layout) are right at once.
  if (fresh) {
    at->second.pending = true;
    if (BudgetLeft()) MakeBitmap(f, cp, at->second);
    _pendingAsked += at->second.pending;
  }
  return &at->second;
}

void FontCache::BeginFrame() {
  _spentTicks = 0;
  _pendingAsked = 0;
}

// Font name and text are copied, so the views need not outlive the call.
void FontCache::QueueWarm(std::string_view font, int pixelSize, int outlinePx, std::string_view text) {
  Warm w;
  w.font = font;
  w.text = text;
  w.px = pixelSize;
  w.outlinePx = outlinePx;
  _warm.push_back(std::move(w));
}

void FontCache::EndFrame() {
  static constexpr std::string_view kDigits = "0123456789+-,.";
  while (!_warm.empty() && BudgetLeft()) {
    Warm& w = _warm.front();
    if (w.pass >= 4 || (w.pass >= 2 && w.outlinePx <= 0)) {
      _warm.pop_front();
      continue;
    }
    // Opening a new font size counts against the frame's budget too.
    const uint64_t start = SDL_GetPerformanceCounter();
    SizedFont* f = Get(w.font, w.px, w.pass >= 2 ? w.outlinePx : 0);
    _spentTicks += SDL_GetPerformanceCounter() - start;
    const std::string_view t = w.pass % 2 == 0 ? std::string_view(w.text) : kDigits;
    if (!f || w.next >= t.size()) {
      ++w.pass;
      w.next = 0;
      continue;
    }
    const Glyph* g = GlyphOf(f, NextCodepoint(t, w.next));
    if (g && g->pending) {  // out of budget half-way: the bitmap next frame
      w.next = 0;           // (the glyphs made so far are found in the cache)
      break;
    }
  }
}

bool FontCache::BudgetLeft() const {
  // Checked before work starts, so one slow glyph can overrun. At 10,000,000 ticks a second,
  // 25,000 ticks are 2.5 ms and leave budget; 30,000 reach 3 ms and do not.
  return !_streaming || (double)_spentTicks * 1000.0 / (double)SDL_GetPerformanceFrequency() < kBudgetMs;
}

void FontCache::MakeBitmap(SizedFont* f, uint32_t cp, Glyph& g) {
  const uint64_t start = SDL_GetPerformanceCounter();
  // Cleared first, so a glyph that fails to render is not tried again; it keeps page -1 and zero
  // size.
  g.pending = false;
  SDL_Surface* s = TTF_RenderGlyph32_Blended(f->font, cp, SDL_Color{255, 255, 255, 255});
  if (s && s->w > 0 && s->h > 0) {
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    if (argb) {
      g.w = argb->w;
      g.h = argb->h;
      g.ox = std::min(0, g.minx);
      g.oy = 0;
      if (f->fill) {  // centre the outlined bitmap on the plain one
        GlyphOf(f->fill, cp);
        auto pit = f->fill->glyphs.find(cp);
        Glyph* plain = pit == f->fill->glyphs.end() ? nullptr : &pit->second;
        if (plain && plain->pending) MakeBitmap(f->fill, cp, *plain);  // its size is needed now
        if (plain) {
          // Example: a plain bitmap 20 wide at ox 0 and an outlined one 26 wide give ox = -3,
          // three pixels of outline on each side.
          g.ox = plain->ox - (g.w - plain->w) / 2;
          g.oy = plain->oy - (g.h - plain->h) / 2;
        }
      }
      int aw = g.w + 4, ah = g.h + 4, x = 0, y = 0;
      int page = -1;
      if (!_textures.Allocate(aw, ah, page, x, y)) g.w = g.h = 0;
      if (g.w > 0) {
        const int W = _textures.Page(page).width, H = _textures.Page(page).height;
        // The glyph inside a clear two-texel border.
        std::vector<uint32_t> block((size_t)aw * ah, 0u);
        SDL_LockSurface(argb);
        for (int j = 0; j < g.h; ++j) {
          // Rows are stepped by pitch, in bytes, because a surface row may be longer than its
          // pixels.
          const uint32_t* row = (const uint32_t*)((const uint8_t*)argb->pixels + (size_t)j * argb->pitch);
          uint32_t* dst = block.data() + (size_t)(j + 2) * aw + 2;
          for (int i = 0; i < g.w; ++i) dst[i] = PremultiplyArgb(row[i]);
        }
        SDL_UnlockSurface(argb);
        _textures.Write(page, x, y, aw, ah, std::move(block));
        g.page = page;
        // The coordinates take in one of the two clear texels on each side, and the outer one
        // keeps filtering off neighbouring art. With x = 100 and w = 10 they run from 101 to 113,
        // so a quad must be w + 2 wide and start one pixel before ox.
        g.u0 = (x + 1) / (float)W;
        g.v0 = (y + 1) / (float)H;
        g.u1 = (x + 3 + g.w) / (float)W;
        g.v1 = (y + 3 + g.h) / (float)H;
      }
      SDL_FreeSurface(argb);
    }
  }
  if (s) SDL_FreeSurface(s);
  _spentTicks += SDL_GetPerformanceCounter() - start;
}

}  // namespace engine
