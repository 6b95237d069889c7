#include "engine/render/Textures.h"

namespace engine {

TextureStore::TextureStore() {
  // Page 0: a small page with a white block in its top-left corner.
  int id = Create(64, 64, false, "white");
  TexturePage& p = Page(id);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) p.pixels[(size_t)y * 64 + x] = 0xffffffffu;
  _whiteU = 4.f / 64.f;
  _whiteV = 4.f / 64.f;
}

int TextureStore::Create(int width, int height, bool scratch, std::string label) {
  auto p = std::make_unique<TexturePage>();
  p->width = width;
  p->height = height;
  p->pixels.assign((size_t)width * height, 0u);
  p->scratch = scratch;
  p->label = std::move(label);
  _pages.push_back(std::move(p));
  return (int)_pages.size() - 1;
}

size_t TextureStore::Bytes() const {
  size_t n = 0;
  for (const auto& p : _pages) n += p->pixels.capacity() * sizeof(uint32_t);
  return n;
}

void TextureStore::Release(int id) {
  TexturePage& p = Page(id);
  p.width = 1;
  p.height = 1;
  p.pixels.assign(1, 0u);
  p.pixels.shrink_to_fit();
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

uint32_t PremultiplyArgb(uint32_t c) {
  uint32_t a = c >> 24;
  if (a == 255) return c;
  if (a == 0) return 0;
  auto m = [a](uint32_t v) { return (v * a + 127) / 255; };
  return (a << 24) | (m((c >> 16) & 0xff) << 16) | (m((c >> 8) & 0xff) << 8) | m(c & 0xff);
}

}  // namespace engine
