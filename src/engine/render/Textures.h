#pragma once
// Texture pages: premultiplied ARGB8888 pixels kept in memory (the software backend reads them, the
// GPU backend uploads them when their version changes). Page 0 holds a white block used by solid
// (untextured) primitives so that they batch like any other quad.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/DrawList.h"

namespace engine {

struct TexturePage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // premultiplied 0xAARRGGBB, row after row
  uint32_t version = 1;          // bumped on every change
  bool scratch = false;          // rewritten during a frame (picture grabs)
  std::string label;
};

class TextureStore {
 public:
  TextureStore();
  int Create(int width, int height, bool scratch, std::string label);
  TexturePage& Page(int id) { return *_pages[(size_t)id]; }
  const TexturePage& Page(int id) const { return *_pages[(size_t)id]; }
  int Count() const { return (int)_pages.size(); }
  // Bytes of pixels the pages hold in memory (what the benchmarks report).
  size_t Bytes() const;
  // Frees the pixels of a page and marks it empty (its id stays valid and reads as 1x1 clear).
  void Release(int id);

  // Normalised coordinates of the middle of page 0's white block.
  float whiteU() const { return _whiteU; }
  float whiteV() const { return _whiteV; }

  // Atlas pages: 2032 wide so that texel rows do not all fall into the same cache sets.
  static constexpr int kAtlasWidth = 2032;
  static constexpr int kAtlasHeight = 2048;
  static constexpr int kScratchSize = 1024;

 private:
  std::vector<std::unique_ptr<TexturePage>> _pages;
  float _whiteU = 0, _whiteV = 0;
};

// A simple shelf packer for one page: rows of rectangles, each row as high as its first item.
class ShelfPacker {
 public:
  ShelfPacker(int width, int height) : _w(width), _h(height) {}
  // Finds room for w x h; false when the page is full.
  bool Insert(int w, int h, int& x, int& y);
  int usedHeight() const { return _shelfY + _shelfH; }

 private:
  int _w, _h;
  int _shelfX = 0, _shelfY = 0, _shelfH = 0;
};

// Copies straight-alpha ABGR/ARGB pixels into premultiplied 0xAARRGGBB.
uint32_t PremultiplyArgb(uint32_t argb);

}  // namespace engine
