#pragma once
// The frame's draw list: every picture (window or off-screen) is built as one list of batches of
// textured, vertex-coloured primitives in target pixels, then executed by a backend. Both backends
// read the same list, so the window and the screenshot show the same picture.
//
// Colours are premultiplied (r*a, g*a, b*a, a); one blend (src + dst * (1 - srcA)) covers normal
// alpha blending and, with a = 0, additive glow.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct Rgba8 {
  uint8_t r = 255, g = 255, b = 255, a = 255;
};

// Premultiplied 8-bit colour from a straight colour.
inline Rgba8 Premultiply(const Color& c) {
  auto q = [](float v) { return (uint8_t)(Mathf::Clamp01(v) * 255.f + 0.5f); };
  float a = Mathf::Clamp01(c.a);
  return {q(c.r * a), q(c.g * a), q(c.b * a), q(a)};
}
// Additive colour (alpha 0 in premultiplied form: the destination is kept, the colour added).
inline Rgba8 Additive(const Color& c) {
  Rgba8 p = Premultiply(c);
  p.a = 0;
  return p;
}

struct Vertex {
  float x = 0, y = 0;  // target pixels, y down
  Rgba8 color;
  float u = 0, v = 0;  // normalised texture coordinates of the page
};

struct IRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
  bool operator==(const IRect&) const = default;
};

enum class PrimKind : uint8_t {
  Quads,      // 4 vertices per parallelogram (TL, TR, BR, BL), one colour each
  Triangles,  // indexed triangles with per-vertex colour
  Grab,       // copy a target area into a scratch page (for effects that bend the picture)
};

struct DrawBatch {
  PrimKind kind = PrimKind::Quads;
  bool solid = false;  // no texture sampling (the page's white texel)
  int page = 0;
  uint32_t firstVertex = 0, vertexCount = 0;
  uint32_t firstIndex = 0, indexCount = 0;  // Triangles only
  IRect clip;                               // empty: the whole target
  IRect grab;                               // Grab: source area in target pixels
};

class DrawList {
 public:
  // Room for a full game frame (a level, its effects and a screen of text): drawing grows none
  // of the buffers in play.
  DrawList() {
    vertices.reserve(16384);
    indices.reserve(24576);
    batches.reserve(1024);
  }
  void Clear() {
    vertices.clear();
    indices.clear();
    batches.clear();
  }

  // Starts (or continues) a batch; returns the first vertex index of the new primitives.
  DrawBatch& Batch(PrimKind kind, int page, bool solid, const IRect& clip) {
    if (!batches.empty()) {
      DrawBatch& b = batches.back();
      if (b.kind == kind && b.page == page && b.solid == solid && b.clip == clip) return b;
    }
    DrawBatch b;
    b.kind = kind;
    b.page = page;
    b.solid = solid;
    b.clip = clip;
    b.firstVertex = (uint32_t)vertices.size();
    b.firstIndex = (uint32_t)indices.size();
    batches.push_back(b);
    return batches.back();
  }

  // One parallelogram: corners in TL, TR, BR, BL order; uv rectangle (normalised).
  void Quad(int page, bool solid, const IRect& clip, const Vec2 p[4], float u0, float v0, float u1,
            float v1, Rgba8 c) {
    DrawBatch& b = Batch(PrimKind::Quads, page, solid, clip);
    size_t n = vertices.size();
    vertices.resize(n + 4);
    Vertex* v = vertices.data() + n;
    v[0] = {p[0].x, p[0].y, c, u0, v0};
    v[1] = {p[1].x, p[1].y, c, u1, v0};
    v[2] = {p[2].x, p[2].y, c, u1, v1};
    v[3] = {p[3].x, p[3].y, c, u0, v1};
    b.vertexCount += 4;
  }

  void Grab(const IRect& area, int scratchPage) {
    DrawBatch b;
    b.kind = PrimKind::Grab;
    b.page = scratchPage;
    b.grab = area;
    b.firstVertex = (uint32_t)vertices.size();
    b.firstIndex = (uint32_t)indices.size();
    batches.push_back(b);
  }

  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;  // relative to the batch's firstVertex
  std::vector<DrawBatch> batches;
};

}  // namespace engine
