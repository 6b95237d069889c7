#pragma once
// Texture pages: premultiplied ARGB8888 pixels kept in memory (the software backend reads them, the
// GPU backend uploads them when their version changes), or pages that live on the GPU only: what
// is written to one waits as patches until the GPU backend uploads them, and no copy stays in
// memory. Page 0 holds a white block used by solid (untextured) primitives so that they batch like
// any other quad.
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
  bool gpuOnly = false;          // no pixels in memory: writes wait in patches for the upload
  struct Patch {
    int x = 0, y = 0, w = 0, h = 0;
    std::vector<uint32_t> pixels;  // w*h
  };
  std::vector<Patch> patches;  // gpuOnly: written since the last upload, oldest first
  std::string label;
};

// An incremental packer for one page (a skyline): each rectangle goes where its top ends lowest,
// resting on what is already packed, so rectangles that come in any order pack closely.
class AtlasPacker {
 public:
  AtlasPacker(int width, int height) : _w(width), _h(height), _sky{{0, 0, width}} {}
  // Finds room for w x h; false when the page has none.
  bool Insert(int w, int h, int& x, int& y);

 private:
  struct Segment {
    int x, y, w;  // the packed area's top edge over [x, x + w) is at y
  };
  int _w, _h;
  std::vector<Segment> _sky;  // left to right, covering the page's width
};

class TextureStore {
 public:
  TextureStore();
  // onGpu: the page may live on the GPU only (when the store keeps such pages there).
  int Create(int width, int height, bool scratch, std::string label, bool onGpu = false);
  // Writes w x h pixels (row after row) at x, y of a page: into its pixels, or as a patch of a
  // page on the GPU only (taking px's buffer).
  void Write(int id, int x, int y, int w, int h, std::vector<uint32_t>&& px);
  TexturePage& Page(int id) { return *_pages[(size_t)id]; }
  const TexturePage& Page(int id) const { return *_pages[(size_t)id]; }
  int Count() const { return (int)_pages.size(); }
  // Room for a w x h block on the shared packed pages (art and glyphs), made as they fill up:
  // false when the block is larger than a page.
  bool Allocate(int w, int h, int& page, int& x, int& y);
  // Pages made with onGpu from here on live on the GPU only (a GPU backend that uploads them).
  void SetPagesOnGpu(bool on) { _pagesOnGpu = on; }
  bool pagesOnGpu() const { return _pagesOnGpu; }
  // Bytes of pixels the pages hold in memory, patches waiting for their upload included.
  size_t Bytes() const;
  // Bytes the pages take wherever they live (4 per texel of every page).
  size_t AreaBytes() const;
  // Frees the pixels of a page and marks it empty (its id stays valid and reads as 1x1 clear).
  void Release(int id);

  // Normalised coordinates of the middle of page 0's white block.
  float whiteU() const { return _whiteU; }
  float whiteV() const { return _whiteV; }

  // Atlas pages: 2032 wide so that texel rows do not all fall into the same cache sets.
  static constexpr int kAtlasWidth = 2032;
  static constexpr int kAtlasHeight = 2048;
  // Pages packed a rectangle at a time (art, glyphs): the largest art (1024 texels) with its
  // border fits.
  static constexpr int kPackedPageHeight = 1032;
  static constexpr int kScratchSize = 1024;

 private:
  std::vector<std::unique_ptr<TexturePage>> _pages;
  float _whiteU = 0, _whiteV = 0;
  bool _pagesOnGpu = false;
  struct Packed {
    int page;
    std::unique_ptr<AtlasPacker> packer;
  };
  std::vector<Packed> _packed;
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
