/*
 * Keeps texture pages by id, takes pixel writes into them and packs small blocks onto shared
 * pages. Create decides whether a page holds its pixels in memory or collects patches, and Write
 * follows that choice. Allocate tries the skyline packer of each shared page in turn and adds a
 * page when none has room; it reserves the place but writes no pixels. The white page must be the
 * first one created, because its id has to be 0.
 */
#include "engine/render/Textures.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace engine {

TextureStore::TextureStore() {
  // Page 0: a small page with a white block in its top-left corner.
  int id = Create(64, 64, false, "white");
  TexturePage& p = Page(id);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) p.pixels[(size_t)y * 64 + x] = 0xffffffffu;
  // Texel 4 of 64 gives 0.0625, the middle of the 8x8 block, so a filtered sample there still
  // meets white neighbours on every side.
  _whiteU = 4.f / 64.f;
  _whiteV = 4.f / 64.f;
}

int TextureStore::Create(int width, int height, bool scratch, std::string label, bool onGpu) {
  auto p = std::make_unique<TexturePage>();
  p->width = width;
  p->height = height;
  // A scratch page keeps its pixels in memory even when onGpu is asked for.
  p->gpuOnly = onGpu && _pagesOnGpu && !scratch;
  if (!p->gpuOnly) p->pixels.assign((size_t)width * height, 0u);
  p->scratch = scratch;
  p->label = std::move(label);
  _pages.push_back(std::move(p));
  return (int)_pages.size() - 1;
}

void TextureStore::Write(int id, int x, int y, int w, int h, std::vector<uint32_t>&& px) {
  TexturePage& p = Page(id);
  // A rectangle that sticks out of the page is dropped whole, not clipped, and the version stays
  // as it was, so no upload is triggered.
  if (w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > p.width || y + h > p.height || px.size() < (size_t)w * h) return;
  if (p.gpuOnly) {
    p.patches.push_back({x, y, w, h, std::move(px)});
  } else {
    for (int j = 0; j < h; ++j)
      std::copy(px.begin() + (ptrdiff_t)j * w, px.begin() + (ptrdiff_t)(j + 1) * w,
                p.pixels.begin() + (ptrdiff_t)(y + j) * p.width + x);
  }
  ++p.version;
}

size_t TextureStore::Bytes() const {
  size_t n = 0;
  for (const auto& p : _pages) {
    n += p->pixels.capacity() * sizeof(uint32_t);
    for (const auto& pt : p->patches) n += pt.pixels.capacity() * sizeof(uint32_t);
  }
  return n;
}

size_t TextureStore::AreaBytes() const {
  size_t n = 0;
  for (const auto& p : _pages) n += (size_t)p->width * p->height * sizeof(uint32_t);
  return n;
}

void TextureStore::Release(int id) {
  TexturePage& p = Page(id);
  p.width = 1;
  p.height = 1;
  p.pixels.assign(1, 0u);
  // assign alone would keep the old capacity, which Bytes() counts.
  p.pixels.shrink_to_fit();
  p.patches.clear();
  p.gpuOnly = false;
  ++p.version;
}

bool ShelfPacker::Insert(int w, int h, int& x, int& y) {
  if (w > _w || h > _h) return false;
  if (_shelfX + w > _w) {  // next shelf
    _shelfY += _shelfH;
    _shelfX = 0;
    _shelfH = 0;
  }
  if (_shelfY + h > _h) return false;
  x = _shelfX;
  y = _shelfY;
  _shelfX += w;
  if (h > _shelfH) _shelfH = h;
  return true;
}

bool AtlasPacker::Insert(int w, int h, int& outX, int& outY) {
  if (w <= 0 || h <= 0 || w > _w || h > _h) return false;
  size_t best = SIZE_MAX;
  int bestY = 0, bestTop = 0, bestWidth = 0;
  for (size_t i = 0; i < _sky.size() && _sky[i].x + w <= _w; ++i) {
    int y = 0;
    // The block rests on the highest segment under its width.
    for (size_t j = i; j < _sky.size() && _sky[j].x < _sky[i].x + w; ++j) y = std::max(y, _sky[j].y);
    if (y + h > _h) continue;
    // Lowest top first, then the narrowest resting place (it leaves the wide ones whole).
    if (best == SIZE_MAX || y + h < bestTop || (y + h == bestTop && _sky[i].w < bestWidth)) {
      best = i;
      bestY = y;
      bestTop = y + h;
      bestWidth = _sky[i].w;
    }
  }
  if (best == SIZE_MAX) return false;
  const int x = _sky[best].x, end = x + w;
  // Replaces the skyline under the block by its top. On an empty page 100 wide, a 30x20 block
  // turns {0,0,100} into {0,20,30} and {30,0,70}, so the widths still add up to 100.
  size_t j = best;
  while (j < _sky.size() && _sky[j].x + _sky[j].w <= end) ++j;  // covered whole
  if (j < _sky.size() && _sky[j].x < end) {                      // covered in part
    _sky[j].w -= end - _sky[j].x;
    _sky[j].x = end;
  }
  _sky.erase(_sky.begin() + (ptrdiff_t)best, _sky.begin() + (ptrdiff_t)j);
  _sky.insert(_sky.begin() + (ptrdiff_t)best, Segment{x, bestTop, w});
  for (size_t k = 0; k + 1 < _sky.size();) {  // neighbours at one height are one segment
    if (_sky[k].y == _sky[k + 1].y) {
      _sky[k].w += _sky[k + 1].w;
      _sky.erase(_sky.begin() + (ptrdiff_t)k + 1);
    } else {
      ++k;
    }
  }
  outX = x;
  outY = bestY;
  return true;
}

bool TextureStore::Allocate(int w, int h, int& page, int& x, int& y) {
  // Refused before the search, since a new page could not hold the block either and would be added
  // for nothing.
  if (w > kAtlasWidth || h > kPackedPageHeight) return false;
  for (Packed& p : _packed)
    if (p.packer->Insert(w, h, x, y)) {
      page = p.page;
      return true;
    }
  page = Create(kAtlasWidth, kPackedPageHeight, false, "packed", true);
  _packed.push_back({page, std::make_unique<AtlasPacker>(kAtlasWidth, kPackedPageHeight)});
  return _packed.back().packer->Insert(w, h, x, y);
}

uint32_t PremultiplyArgb(uint32_t c) {
  uint32_t a = c >> 24;
  if (a == 255) return c;
  if (a == 0) return 0;
  // Adding 127 rounds to the nearest value: 200 at alpha 128 is 25727 / 255 = 100, and 255 at
  // alpha 128 stays 128.
  auto m = [a](uint32_t v) { return (v * a + 127) / 255; };
  return (a << 24) | (m((c >> 16) & 0xff) << 16) | (m((c >> 8) & 0xff) << 8) | m(c & 0xff);
}

}  // namespace engine
