#pragma once
// The software backend: executes a draw list into a 32-bit pixel buffer (0xAARRGGBB / XRGB8888).
// Bilinear sampling of premultiplied pages, per-vertex tint, premultiplied "over" blending; the
// same rules the GPU backend configures, so both pictures match.
#include <cstdint>

#include "engine/render/DrawList.h"
#include "engine/render/Textures.h"

namespace engine {

struct RasterTarget {
  uint32_t* pixels = nullptr;
  int width = 0, height = 0;
  int pitch = 0;  // in pixels
};

class SoftRaster {
 public:
  // Executes the list. With threads > 1 the target is split into horizontal bands drawn in
  // parallel, each band running the whole list in order (the picture is the same as with one
  // thread); picture grabs wait for every band.
  static void Execute(const DrawList& list, TextureStore& textures, const RasterTarget& target, int threads = 1);
  static void Fill(const RasterTarget& target, uint32_t argb);
  static void FillThreaded(const RasterTarget& target, uint32_t argb, int threads);
  // Threads used by default: FB_RENDER_THREADS, else up to 4 of the machine's cores.
  static int DefaultThreads();
};

}  // namespace engine
