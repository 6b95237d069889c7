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
  static void Execute(const DrawList& list, TextureStore& textures, const RasterTarget& target);
  static void Fill(const RasterTarget& target, uint32_t argb);
};

}  // namespace engine
