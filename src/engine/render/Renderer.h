#pragma once
// The renderer: one picture per frame, built as a draw list and executed either on the window
// (GPU through SDL_Renderer when available, else the software rasteriser into the window surface)
// or off-screen by the software rasteriser (headless runs and screenshots). The 1920x1080
// reference canvas is letterboxed into the target; cameras draw into viewports of that area and
// the canvas helpers (text, images, nine-slice panels) take reference-canvas coordinates
// (origin top-left, y down, 1920 x 1080).
//
// Per frame:  BeginFrame(); RenderCameras(); ...canvas drawing...; EndFrame(); Present();
// On the GPU path EndFrame only queues the commands; Present flushes them and shows the picture.
// The software rasteriser draws with a few threads (SetRasterThreads, FB_RENDER_THREADS).
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/DrawList.h"
#include "engine/render/Sprites.h"
#include "engine/render/Text.h"
#include "engine/render/Textures.h"

namespace engine {

class Camera;
class RenderComponent;
struct RenderContext;

class Renderer {
 public:
  static constexpr float kCanvasWidth = 1920, kCanvasHeight = 1080;

  // A window of w x h; accelerated when the platform offers it (preferGpu), else software.
  // Nullptr (with a logged error) when no window can be made.
  static std::unique_ptr<Renderer> CreateWindowed(const std::string& title, int w, int h, bool preferGpu = true);
  // An off-screen picture of w x h pixels; needs no display.
  static std::unique_ptr<Renderer> CreateOffscreen(int w, int h);
  // The most recently created renderer that is still alive (nullptr when none).
  static Renderer* Current();
  ~Renderer();

  bool windowed() const;
  bool accelerated() const;
  // SDL_Window* of a windowed renderer (as void* so that callers need no SDL header).
  void* nativeWindow() const;

  int targetWidth() const { return _targetW; }
  int targetHeight() const { return _targetH; }
  // The letterboxed canvas area in target pixels, and target pixels per canvas pixel.
  IRect canvasRect() const { return _canvas; }
  float canvasScale() const { return _canvas.w / kCanvasWidth; }
  // Window pixel (y down) to screen point (canvas pixels of the target, origin bottom-left).
  Vec2 WindowToScreen(Vec2 windowPx) const;
  // Reference-canvas point (1920x1080, y down) to target pixels.
  Vec2 CanvasToTarget(Vec2 c) const {
    return {_canvas.x + c.x * canvasScale(), _canvas.y + c.y * canvasScale()};
  }

  void BeginFrame();
  // Every enabled camera in depth order draws the enabled render components it sees.
  void RenderCameras();
  void EndFrame();
  void Present();
  // The last finished frame as a PNG; false with a logged error on failure.
  bool SaveScreenshot(const std::string& path);
  // The last finished frame as 0xffRRGGBB pixels, row after row.
  bool ReadPixels(std::vector<uint32_t>& out, int& w, int& h);

  DrawList& drawList() { return _list; }
  TextureStore& textures() { return _textures; }
  SpriteLibrary& sprites() { return _sprites; }
  FontCache& fonts() { return _fonts; }
  const Sprite* FindSprite(std::string_view name) const { return _sprites.Find(name); }

  // ---- World drawing (inside a camera pass)
  // A sprite with the object's 2D affine (position; axes x and y carry rotation, scale, mirror).
  void DrawSprite(RenderContext& ctx, const Sprite& s, Vec2 position, Vec2 axisX, Vec2 axisY, Color color,
                  bool flipX = false, bool flipY = false);
  // The same, dissolved by amount (0..1): a noise threshold with a glowing edge. Variants are
  // made once per quantised amount and cached.
  void DrawSpriteDissolved(RenderContext& ctx, const Sprite& s, Vec2 position, Vec2 axisX, Vec2 axisY, Color color,
                           bool flipX, bool flipY, float amount, Color edgeColor);
  // Swirls and pinches the picture already drawn inside a circle (target pixels) by strength
  // 0..0.5.
  void DrawDistortion(RenderContext& ctx, Vec2 centerTarget, float radiusTarget, float strength);
  // Number of sprites and batches of the last frame, and the culled count.
  struct Stats {
    int drawn = 0, culled = 0, batches = 0, vertices = 0;
  };
  const Stats& stats() const { return _stats; }

  // ---- Canvas drawing (reference canvas coordinates)
  void DrawRect(const Rect& r, Color color);
  // An image stretched over r; fill (0..1) cuts it from the right, like a horizontal fill bar.
  void DrawImage(const Sprite* s, const Rect& r, Color color, float fill = 1);
  // A nine-slice panel: the sprite's data-slice borders stay border canvas pixels wide (0: the
  // art's own border size at the canvas scale).
  void DrawNineSlice(const Sprite* s, const Rect& r, Color color, float border = 0);
  void DrawText(std::string_view font, std::string_view text, const Rect& r, const TextStyle& style);
  // Size of the text block in canvas pixels.
  Vec2 MeasureText(std::string_view font, std::string_view text, const TextStyle& style, float wrapWidth = 0);
  // Opens the font sizes a text is drawn at and renders its glyphs and the digits ahead of
  // time, so that showing it (a countdown, a score that grows) loads nothing mid-play.
  void WarmText(std::string_view font, std::string_view text, const TextStyle& style);
  // Clip canvas drawing to a rectangle (empty width: no clip).
  void SetCanvasClip(const Rect& r);

  // Art and glyphs made beside the frames (a GPU window does it from the start; see SpriteLibrary
  // and FontCache). Off, what is drawn is made at once: a screenshot turns it off for its frame.
  void SetStreaming(bool on);
  bool streaming() const { return _sprites.streaming(); }

  // Threads of the software rasteriser (1: the calling thread only).
  void SetRasterThreads(int n) { _rasterThreads = n < 1 ? 1 : n; }
  int rasterThreads() const { return _rasterThreads; }

  // The art level for a sprite drawn with these axes (scaled-up art gets finer levels).
  int SpriteLevel(const RenderContext& ctx, Vec2 axisX, Vec2 axisY) const;

  // The art detail level chosen for a number of target pixels per world unit.
  int ArtLevel(float pixelsPerUnit) const { return SpriteLibrary::LevelFor(pixelsPerUnit); }
  // A scratch page for picture grabs (distortion); one per use in a frame, recycled each frame.
  int AcquireScratchPage();

  struct Backend;

 private:
  Renderer();
  void UpdateCanvas();
  void LoadDefaultAssets();
  float TextLayout(void* font, std::string_view text, float wrapPx, std::vector<std::pair<size_t, size_t>>& lines,
                   std::vector<float>& widths);

  std::unique_ptr<Backend> _backend;
  TextureStore _textures;
  SpriteLibrary _sprites{_textures};
  FontCache _fonts{_textures};
  DrawList _list;
  int _targetW = 0, _targetH = 0;
  IRect _canvas;
  IRect _canvasClip;
  Stats _stats;
  std::vector<std::pair<uint64_t, RenderComponent*>> _sortBuf;
  std::vector<std::pair<size_t, size_t>> _lines;
  std::vector<float> _lineWidths;
  std::vector<int> _scratchPages;
  int _scratchUsed = 0;
  int _rasterThreads = 1;
  bool _canvasCovered = false;  // a camera painted the whole canvas this frame
  int _heldFrames = 0;          // frames in a row not shown while their art was being made
  struct EffectCache {
    struct Variant {
      int page = -1;
      float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    };
    std::unordered_map<uint64_t, Variant> variants;
    int page = -1;
    std::unique_ptr<ShelfPacker> packer;
  };
  std::unique_ptr<EffectCache> _effects;
};

}  // namespace engine
