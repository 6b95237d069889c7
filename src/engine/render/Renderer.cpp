/*
 * Collects what cameras and canvas calls draw into one list per frame and turns that list into a
 * picture, in memory or in a window. Enabled render components sit in a list shared by the whole
 * process; RenderCameras culls and sorts them for each camera and lets the survivors append quads.
 * Canvas calls append to the same list, so they land on top when made after the cameras. The order
 * is BeginFrame, RenderCameras, canvas drawing, EndFrame, Present: BeginFrame empties the list and
 * sets the canvas rectangle the rest measure by, and EndFrame executes the list through SDL's
 * renderer or the software rasteriser.
 */
#include "engine/render/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderable.h"
#include "engine/render/SoftRaster.h"

namespace engine {

namespace {
Renderer* g_current = nullptr;

std::string ContentDir() { return Content::Root().string(); }

// Function-local, so the list exists by the time the first component asks for it, whatever the
// order of static initialisation. It holds plain pointers without owning them; Unlist takes a
// component out before it goes away.
std::vector<RenderComponent*>& RenderList() {
  static std::vector<RenderComponent*> v;
  return v;
}
uint32_t g_serial = 0;
}  // namespace

// ------------------------------------------------------------------ render components

int SortingLayerOrder::IndexOf(std::string_view name) {
  for (int i = 0; i < kCount; ++i)
    if (name == kNames[i]) return i;
  return -1;
}

int RenderComponent::sortingLayerIndex() {
  // The name is looked up again only after it has changed, which is also what limits the warning
  // to one per change. The cache starts as "\x01", so the first call does the lookup even for
  // "Default".
  if (sortingLayerName != _layerCache) {
    _layerCache = sortingLayerName;
    int i = SortingLayerOrder::IndexOf(sortingLayerName);
    if (i < 0) {
      Log::Warning("render: unknown sorting layer \"" + sortingLayerName + "\" on " +
                   (gameObject() ? gameObject()->Path() : std::string("?")) + "; drawing it as \"Default\"");
      // Index 1 is "Default" in kNames. Storing it keeps the result in 0 to 6, which the three
      // layer bits of the sort key rely on.
      i = 1;
    }
    _layerIndex = i;
  }
  return _layerIndex;
}

void RenderComponent::OnEnable() {
  // The serial is given at the first enable and kept through later disables, so a component that
  // is switched off and on again returns to its old place among equals. Zero means it has not been
  // given yet.
  if (_serial == 0) _serial = ++g_serial;
  // Already listed: a second entry would draw the component twice, and Unlist could take out just
  // one of them.
  if (_listIndex >= 0) return;
  auto& v = RenderList();
  _listIndex = (int)v.size();
  v.push_back(this);
}

void RenderComponent::OnDisable() { Unlist(); }

RenderComponent::~RenderComponent() { Unlist(); }

// Removes in constant time by moving the last entry into the freed slot and telling it its new
// index. With A, B, C listed and A leaving, C moves to slot 0 and the list becomes C, B. If this
// component is itself the last, it is written over itself, which is why _listIndex is reset at the
// end. OnDisable, OnDestroy and the destructor may all call this; the first check makes the
// repeats do nothing. The list's order therefore means nothing, and drawing order comes from the
// sort key.
void RenderComponent::Unlist() {
  if (_listIndex < 0) return;
  auto& v = RenderList();
  v[(size_t)_listIndex] = v.back();
  v[(size_t)_listIndex]->_listIndex = _listIndex;
  v.pop_back();
  _listIndex = -1;
}

void RenderComponent::OnDestroy() { Unlist(); }

// ------------------------------------------------------------------ backends

struct Renderer::Backend {
  enum class Mode { Offscreen, WindowSoft, WindowGpu } mode = Mode::Offscreen;
  SDL_Window* window = nullptr;
  SDL_Renderer* sdl = nullptr;
  std::vector<uint32_t> frame;  // software picture, 0xffRRGGBB
  int frameW = 0, frameH = 0;
  SDL_Texture* scene = nullptr;
  int sceneW = 0, sceneH = 0;
  bool drawn = false;   // a frame was executed
  bool held = false;    // the last frame was not shown (the window keeps the one before)
  bool direct = false;  // the last frame went straight to the window, not into scene
  std::vector<SDL_Texture*> pageTex;
  std::vector<uint32_t> pageVer;
  std::vector<int> quadIndices;
  SDL_BlendMode premul = SDL_BLENDMODE_BLEND;

  // Textures belong to the SDL renderer and the renderer to the window, so they are destroyed in
  // that order; destroying the renderer first would already free its textures and leave these
  // pointers dangling.
  ~Backend() {
    for (SDL_Texture* t : pageTex)
      if (t) SDL_DestroyTexture(t);
    if (scene) SDL_DestroyTexture(scene);
    if (sdl) SDL_DestroyRenderer(sdl);
    if (window) SDL_DestroyWindow(window);
  }

  // Keeps the pixels when the size is unchanged, so the previous picture stays until the next one
  // is drawn over it. A new size starts as opaque black.
  void EnsureFrame(int w, int h) {
    if (w == frameW && h == frameH) return;
    frameW = w;
    frameH = h;
    frame.assign((size_t)w * h, 0xff000000u);
  }

  // Returns the SDL texture that mirrors a texture page, creating it on first use and bringing it
  // up to date by version number. A page that changed size gets a new texture. Returns null when
  // SDL cannot create one.
  SDL_Texture* PageTexture(TextureStore& store, int id) {
    if ((size_t)id >= pageTex.size()) {
      pageTex.resize((size_t)id + 1, nullptr);
      pageVer.resize((size_t)id + 1, 0);
    }
    TexturePage& p = store.Page(id);
    // A reference into pageTex, so the changes to t below update the slot itself. The resize above
    // must come first, since it can move the array.
    SDL_Texture*& t = pageTex[(size_t)id];
    if (t) {
      int w = 0, h = 0;
      SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
      if (w != p.width || h != p.height) {
        SDL_DestroyTexture(t);
        t = nullptr;
      }
    }
    if (!t) {
      t = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888,
                            p.scratch ? SDL_TEXTUREACCESS_TARGET : SDL_TEXTUREACCESS_STATIC, p.width, p.height);
      if (!t) return nullptr;
      SDL_SetTextureBlendMode(t, premul);
      SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
      pageVer[(size_t)id] = 0;
    }
    // Scratch pages are render targets filled by Grab batches on the GPU, so there are no pixels
    // to upload for them. For other pages a differing version means something was written since
    // the last upload.
    if (!p.scratch && pageVer[(size_t)id] != p.version) {
      if (p.gpuOnly) {  // what was written since the last upload; the texture keeps the rest
        for (const TexturePage::Patch& pt : p.patches) {
          SDL_Rect r{pt.x, pt.y, pt.w, pt.h};
          SDL_UpdateTexture(t, &r, pt.pixels.data(), pt.w * 4);
        }
        p.patches.clear();
      } else {
        SDL_UpdateTexture(t, nullptr, p.pixels.data(), p.width * 4);
      }
      pageVer[(size_t)id] = p.version;
    }
    return t;
  }

  // A frame that grabs part of its own picture (a distortion) draws into the scene texture, which
  // Present then copies to the window; any other frame draws straight into the window, saving a
  // full-screen pass (the largest single cost where the GPU is slow or emulated). toScene asks for
  // the texture regardless (a screenshot reads it).
  void ExecuteGpu(const DrawList& list, TextureStore& store, int w, int h, bool toScene = false) {
    bool grabs = false;
    for (const DrawBatch& b : list.batches) grabs = grabs || b.kind == PrimKind::Grab;
    direct = !grabs && !toScene;
    if (!direct && (!scene || sceneW != w || sceneH != h)) {
      if (scene) SDL_DestroyTexture(scene);
      scene = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
      sceneW = w;
      sceneH = h;
    }
    // Without a scene texture there is nowhere to draw, so the frame is dropped and drawn keeps
    // its earlier value.
    if (!direct && !scene) return;
    drawn = true;
    // Pages on the GPU only hand over what was written to them, drawn this frame or not.
    for (int id = 0; id < store.Count(); ++id)
      if (!store.Page(id).patches.empty()) PageTexture(store, id);
    SDL_Texture* target = direct ? nullptr : scene;
    SDL_SetRenderTarget(sdl, target);
    SDL_RenderSetClipRect(sdl, nullptr);
    SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
    SDL_RenderClear(sdl);
    // An impossible rectangle, so the first batch sets its own clip. Afterwards SDL is told about
    // a clip only when it differs from the previous batch's.
    IRect clip{-1, -1, -1, -1};
    for (const DrawBatch& b : list.batches) {
      if (b.page < 0 || b.page >= store.Count()) continue;
      // Copies a part of the picture drawn so far into a scratch page for later batches to sample,
      // so the place of this batch in the list decides what it sees. The size is cut to the
      // page's. Blending is off to copy the pixels as they are, and any part of the page beyond
      // the copy stays black.
      if (b.kind == PrimKind::Grab) {
        SDL_Texture* dst = PageTexture(store, b.page);
        if (!dst) continue;
        TexturePage& p = store.Page(b.page);
        SDL_Rect src{b.grab.x, b.grab.y, std::min(b.grab.w, p.width), std::min(b.grab.h, p.height)};
        SDL_Rect to{0, 0, src.w, src.h};
        SDL_SetTextureBlendMode(scene, SDL_BLENDMODE_NONE);
        SDL_SetRenderTarget(sdl, dst);
        SDL_RenderSetClipRect(sdl, nullptr);
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
        SDL_RenderClear(sdl);
        SDL_RenderCopy(sdl, scene, &src, &to);
        SDL_SetRenderTarget(sdl, target);
        // Switching render targets changed the clip, so the remembered one is forgotten and the
        // next batch sets its own again.
        clip = {-1, -1, -1, -1};
        continue;
      }
      if (!(b.clip == clip)) {
        clip = b.clip;
        // An empty clip means no clipping here, not that nothing is visible.
        if (clip.empty()) {
          SDL_RenderSetClipRect(sdl, nullptr);
        } else {
          SDL_Rect r{clip.x, clip.y, clip.w, clip.h};
          SDL_RenderSetClipRect(sdl, &r);
        }
      }
      SDL_Texture* tex = PageTexture(store, b.page);
      const Vertex* v = list.vertices.data() + b.firstVertex;
      if (b.kind == PrimKind::Quads) {
        int quads = (int)(b.vertexCount / 4);
        if (quads == 0) continue;
        // The index pattern is the same for every quad, so it is built once and grown to the
        // largest batch met. Each quad uses two triangles over four vertices: when 6 indices
        // exist, q is 6 / 6 * 4 = 4 and the next six are 4, 5, 6, 4, 6, 7. Indices count from the
        // batch's first vertex, which lets all batches share the array.
        while ((int)quadIndices.size() < quads * 6) {
          int q = (int)quadIndices.size() / 6 * 4;
          for (int k : {0, 1, 2, 0, 2, 3}) quadIndices.push_back(q + k);
        }
        SDL_RenderGeometryRaw(sdl, tex, &v->x, sizeof(Vertex), (const SDL_Color*)&v->color, sizeof(Vertex), &v->u,
                              sizeof(Vertex), (int)b.vertexCount, quadIndices.data(), quads * 6, 4);
      } else if (b.indexCount >= 3) {
        SDL_RenderGeometryRaw(sdl, tex, &v->x, sizeof(Vertex), (const SDL_Color*)&v->color, sizeof(Vertex), &v->u,
                              sizeof(Vertex), (int)b.vertexCount, list.indices.data() + b.firstIndex,
                              (int)b.indexCount, 4);
      }
    }
    // The commands stay queued (SDL batches them); Present flushes them and shows the picture.
  }

  void PresentGpu() {
    // Nothing is presented before a first frame was executed or while a frame is held back;
    // presenting then would swap in a back buffer that was not drawn for it.
    if (!drawn || held) return;
    if (direct) {
      SDL_RenderPresent(sdl);
      return;
    }
    // The frame is in the scene texture, so the target goes back to the window, the clip left by
    // the last batch is lifted, and the scene is copied unblended over the whole output.
    SDL_SetRenderTarget(sdl, nullptr);
    SDL_RenderSetClipRect(sdl, nullptr);
    SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
    SDL_RenderClear(sdl);
    SDL_SetTextureBlendMode(scene, SDL_BLENDMODE_NONE);
    SDL_RenderCopy(sdl, scene, nullptr, nullptr);
    SDL_RenderPresent(sdl);
  }
};

// ------------------------------------------------------------------ creation

Renderer::Renderer() : _backend(std::make_unique<Backend>()), _rasterThreads(SoftRaster::DefaultThreads()) {
  g_current = this;
}

Renderer::~Renderer() {
  _effects.reset();
  _backend.reset();
  if (g_current == this) g_current = nullptr;
}

Renderer* Renderer::Current() { return g_current; }

// The size is limited to 16 to 8192 pixels on each side. It stays fixed afterwards, because
// UpdateCanvas reads a new target size only in the window modes.
std::unique_ptr<Renderer> Renderer::CreateOffscreen(int w, int h) {
  std::unique_ptr<Renderer> r(new Renderer());
  w = std::clamp(w, 16, 8192);
  h = std::clamp(h, 16, 8192);
  r->_backend->mode = Backend::Mode::Offscreen;
  r->_backend->EnsureFrame(w, h);
  r->_targetW = w;
  r->_targetH = h;
  r->UpdateCanvas();
  r->LoadDefaultAssets();
  return r;
}

// Opens a window and tries the accelerated renderer if asked, falling back to software drawing in
// the same window. Returns null when there is no video or no window; a missing GPU renderer is not
// a failure.
std::unique_ptr<Renderer> Renderer::CreateWindowed(const std::string& title, int w, int h, bool preferGpu) {
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    Log::Error(std::string("render: no video: ") + SDL_GetError());
    return nullptr;
  }
  SDL_Window* win = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!win) {
    Log::Error(std::string("render: cannot open a window: ") + SDL_GetError());
    return nullptr;
  }
  std::unique_ptr<Renderer> r(new Renderer());
  Backend& b = *r->_backend;
  // From here the backend owns the window and destroys it along with the renderer.
  b.window = win;
  // Software is assumed until the GPU renderer has passed the checks below, so any failed step
  // ends in a working mode.
  b.mode = Backend::Mode::WindowSoft;
  if (preferGpu) {
    b.sdl = SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (b.sdl) {
      // Premultiplied alpha needs a custom blend; renderers that lack it fall back to software.
      b.premul = SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
                                            SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
                                            SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
      // Whether the custom blend is supported shows only when it is set on a texture, hence the
      // small throwaway one.
      SDL_Texture* probe = SDL_CreateTexture(b.sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 4, 4);
      bool ok = probe && SDL_SetTextureBlendMode(probe, b.premul) == 0;
      if (probe) SDL_DestroyTexture(probe);
      SDL_RendererInfo info{};
      SDL_GetRendererInfo(b.sdl, &info);
      if (ok && (info.flags & SDL_RENDERER_ACCELERATED)) {
        b.mode = Backend::Mode::WindowGpu;
        Log::Info(std::string("render: accelerated renderer ") + info.name);
      } else {
        // The SDL renderer has to go before the software path is used: SDL does not allow a
        // window's surface to be combined with a renderer on the same window.
        SDL_DestroyRenderer(b.sdl);
        b.sdl = nullptr;
      }
    }
  }
  if (b.mode == Backend::Mode::WindowSoft) Log::Info("render: software renderer");
  r->UpdateCanvas();
  r->LoadDefaultAssets();
  // The GPU keeps the art: rasterised beside the frames, no copy in memory.
  if (b.mode == Backend::Mode::WindowGpu) {
    r->_textures.SetPagesOnGpu(true);
    r->SetStreaming(true);
  }
  return r;
}

void Renderer::LoadDefaultAssets() {
  namespace fs = std::filesystem;
  std::string dir = ContentDir();
  _sprites.LoadDirectory(dir + "/art");
  struct F {
    const char* name;
    std::vector<std::string> files;
  };
  std::vector<F> fonts = {
      {"Bold", {dir + "/fonts/Bold.ttf", "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf",
                "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"}},
      {"Medium", {dir + "/fonts/Medium.ttf", "/usr/share/fonts/truetype/quicksand/Quicksand-Medium.ttf",
                  "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}},
      {"Regular", {dir + "/fonts/Regular.ttf", "/usr/share/fonts/truetype/quicksand/Quicksand-Regular.ttf",
                   "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}},
  };
  for (auto& f : fonts) {
    // Takes the first candidate that both exists and loads, so a font file that cannot be read
    // still falls through to the next path. The content directory comes before the system fonts.
    for (auto& file : f.files) {
      std::error_code ec;
      if (fs::exists(file, ec) && _fonts.AddFont(f.name, file)) break;
    }
  }
  if (!_fonts.HasFont("Bold")) Log::Error("render: no font found; text will not show");
}

void Renderer::SetStreaming(bool on) {
  _sprites.SetStreaming(on);
  _fonts.SetStreaming(on);
}

bool Renderer::windowed() const { return _backend->mode != Backend::Mode::Offscreen; }
bool Renderer::accelerated() const { return _backend->mode == Backend::Mode::WindowGpu; }
void* Renderer::nativeWindow() const { return _backend->window; }

// Reads the current window size and fits the canvas into it. A 1920x1200 target gives a height of
// 1080, so the canvas starts at y = 60 with bars above and below. A 2560x1080 target would need a
// height of 1440, so the height becomes 1080, the width 1920, and the bars of 320 go left and
// right.
void Renderer::UpdateCanvas() {
  Backend& b = *_backend;
  if (b.mode == Backend::Mode::WindowGpu) {
    SDL_GetRendererOutputSize(b.sdl, &_targetW, &_targetH);
  } else if (b.mode == Backend::Mode::WindowSoft) {
    SDL_GetWindowSizeInPixels(b.window, &_targetW, &_targetH);
    b.EnsureFrame(_targetW, _targetH);
  }
  // A minimised window can report a size of zero; at least one pixel keeps later divisions by the
  // target size valid.
  _targetW = std::max(_targetW, 1);
  _targetH = std::max(_targetH, 1);
  // Largest 16:9 area, centred.
  int w = _targetW, h = (int)std::lround(_targetW * kCanvasHeight / kCanvasWidth);
  if (h > _targetH) {
    h = _targetH;
    w = (int)std::lround(_targetH * kCanvasWidth / kCanvasHeight);
  }
  _canvas = {(_targetW - w) / 2, (_targetH - h) / 2, w, h};
  // Screen reports the canvas, not the window, so code that reads it does not count the black
  // bars.
  Screen::width = w;
  Screen::height = h;
}

// Converts window coordinates (origin top left, y down) to screen coordinates (origin at the
// canvas's bottom left, y up). On a high-density display the window's units are larger than
// pixels: in a 960x540 window with a 1920x1080 target, the point (100, 40) becomes pixel (200, 80)
// and then screen (200, 1000). Points over the black bars come out negative or beyond the canvas
// size.
Vec2 Renderer::WindowToScreen(Vec2 p) const {
  float sx = 1, sy = 1;
  if (_backend->window) {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(_backend->window, &ww, &wh);
    sx = (float)_targetW / std::max(ww, 1);
    sy = (float)_targetH / std::max(wh, 1);
  }
  float tx = p.x * sx, ty = p.y * sy;
  return {tx - _canvas.x, (float)(_canvas.y + _canvas.h) - ty};
}

// ------------------------------------------------------------------ frame

void Renderer::BeginFrame() {
  // First, because a resize may have moved the canvas, and the clip below as well as the cameras
  // and canvas calls take their positions from it.
  UpdateCanvas();
  _list.Clear();
  _stats = {};
  _scratchUsed = 0;
  _canvasClip = _canvas;
  _canvasCovered = false;
  _sprites.Update();
  _fonts.BeginFrame();
}

// Hands out the scratch pages in turn. Pages are created when first needed and reused in later
// frames, since BeginFrame only resets the count. At most 8 can be taken in a frame; after that
// the answer is -1, which the caller has to handle.
int Renderer::AcquireScratchPage() {
  if (_scratchUsed >= (int)_scratchPages.size()) {
    if (_scratchPages.size() >= 8) return -1;
    _scratchPages.push_back(
        _textures.Create(TextureStore::kScratchSize, TextureStore::kScratchSize, true, "scratch"));
  }
  return _scratchPages[(size_t)_scratchUsed++];
}

void Renderer::RenderCameras() {
  const auto& cams = Camera::allCameras();
  auto& items = RenderList();
  for (Camera* cam : cams) {
    // A size of zero or less would make the scale below infinite or negative.
    if (!cam->isActiveAndEnabled() || cam->orthographicSize <= 0) continue;
    RenderContext ctx;
    ctx.renderer = this;
    ctx.list = &_list;
    ctx.projection = cam->projection();
    const Rect& r = cam->rect;
    float cx0 = _canvas.x + std::clamp(r.x, 0.f, 1.f) * _canvas.w;
    float cx1 = _canvas.x + std::clamp(r.x + r.width, 0.f, 1.f) * _canvas.w;
    float cyTop = _canvas.y + (1 - std::clamp(r.y + r.height, 0.f, 1.f)) * _canvas.h;
    float cyBot = _canvas.y + (1 - std::clamp(r.y, 0.f, 1.f)) * _canvas.h;
    // Both edges are rounded and the size is their difference, so cameras side by side meet
    // without a gap or overlap. On a canvas 1001 wide starting at 0, two halves share the edge
    // 500.5, which rounds to 501: the widths are 501 and 500.
    ctx.clip = {(int)std::lround(cx0), (int)std::lround(cyTop), (int)std::lround(cx1) - (int)std::lround(cx0),
                (int)std::lround(cyBot) - (int)std::lround(cyTop)};
    if (ctx.clip.empty()) continue;
    // Scale and centre use the unclamped rectangle, so a viewport that reaches past the canvas is
    // cut off there rather than shifted or squeezed. With a canvas 1080 high, a full rectangle and
    // orthographicSize 5, a world unit is 1080 / 10 = 108 pixels.
    float vh = r.height * _canvas.h;
    ctx.scale = vh / (2 * cam->orthographicSize);
    ctx.centerX = _canvas.x + (r.x + r.width * 0.5f) * _canvas.w;
    ctx.centerY = _canvas.y + (1 - (r.y + r.height * 0.5f)) * _canvas.h;
    float hw = ctx.projection.halfWidth(), hh = ctx.projection.halfHeight();
    ctx.viewMin = {ctx.projection.position.x - hw, ctx.projection.position.y - hh};
    ctx.viewMax = {ctx.projection.position.x + hw, ctx.projection.position.y + hh};
    ctx.level = SpriteLibrary::LevelFor(ctx.scale);
    _sortBuf.clear();
    // WorldBounds must not enable or disable render components: that would change the list this
    // loop is walking. The same care is needed in Render below, as _sortBuf holds plain pointers.
    for (RenderComponent* rc : items) {
      if (!rc->isActiveAndEnabled()) continue;
      int layer = rc->gameObject()->layer;
      // The mask has 32 bits; a layer outside 0 to 31 has no bit and is not filtered.
      if (layer >= 0 && layer < 32 && !(cam->cullingMask & (1 << layer))) continue;
      Vec2 mn, mx;
      if (!rc->WorldBounds(mn, mx)) continue;
      if (!ctx.Visible(mn, mx)) {
        ++_stats.culled;
        continue;
      }
      // The sort key packs the drawing order into one number, most important part on top: layer in
      // bits 60 to 62, order in 44 to 59, depth in 24 to 43 and the serial in the low 24. Order 0
      // is stored as 32768 so that negative orders sort first; values outside the 16-bit range are
      // clamped and tie.
      uint64_t lay = (uint64_t)rc->sortingLayerIndex() & 7;
      uint64_t ord = (uint64_t)(std::clamp(rc->sortingOrder, -32768, 32767) + 32768) & 0xffff;
      // Farther objects (larger z) first within the same layer and order.
      float z = rc->transform().position().z;
      // Depth is kept in steps of 1/64 unit, negated so that larger z sorts first, and shifted to
      // stay positive. z = 0 gives 524288 and z = 1 gives 524224, so the latter is drawn earlier.
      // Beyond about 8192 units either way depths are clamped and fall to the serial.
      uint64_t zq = (uint64_t)std::clamp((int)std::lround(-z * 64.f) + (1 << 19), 0, (1 << 20) - 1);
      uint64_t key = (lay << 60) | (ord << 44) | (zq << 24) | (rc->_serial & 0xffffff);
      _sortBuf.emplace_back(key, rc);
    }
    // std::sort does not keep the order of equal keys; the serial in the key settles ties, so
    // overlapping sprites of equal depth do not swap places from frame to frame.
    std::sort(_sortBuf.begin(), _sortBuf.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // A camera with a smaller viewport leaves canvas pixels untouched, so it must not set
    // _canvasCovered, which lets EndFrame skip clearing the canvas.
    const bool fullCanvas = ctx.clip == _canvas;
    // The last thing drawn that paints the whole view opaque hides the clear and everything
    // drawn before it: the pass starts there.
    size_t first = _sortBuf.size();
    while (first > 0 && !_sortBuf[first - 1].second->CoversView(ctx)) --first;
    // The loop stops one past the covering item. With five items and the covering one at index 2
    // it stops at 3; first then becomes 2, two items count as culled, and 2, 3 and 4 are drawn.
    bool covered = first > 0;
    if (covered) {
      --first;
      _stats.culled += (int)first;
    } else {
      first = 0;
    }
    // With other clear flags nothing is painted here, and the camera draws over what earlier
    // cameras left. Alpha is forced to 1 because the quad counts as covering the view.
    if (cam->clearFlags == CameraClearFlags::SolidColor && !covered) {
      Color bg = cam->backgroundColor;
      bg.a = 1;
      Vec2 p[4] = {{(float)ctx.clip.x, (float)ctx.clip.y},
                   {(float)(ctx.clip.x + ctx.clip.w), (float)ctx.clip.y},
                   {(float)(ctx.clip.x + ctx.clip.w), (float)(ctx.clip.y + ctx.clip.h)},
                   {(float)ctx.clip.x, (float)(ctx.clip.y + ctx.clip.h)}};
      _list.Quad(0, true, ctx.clip, p, _textures.whiteU(), _textures.whiteV(), _textures.whiteU(),
                 _textures.whiteV(), Premultiply(bg));
      covered = true;
    }
    if (covered && fullCanvas) _canvasCovered = true;
    for (size_t i = first; i < _sortBuf.size(); ++i) {
      _sortBuf[i].second->Render(ctx);
      ++_stats.drawn;
    }
  }
}

void Renderer::EndFrame() {
  Backend& b = *_backend;
  _stats.batches = (int)_list.batches.size();
  _stats.vertices = (int)_list.vertices.size();
  if (b.mode == Backend::Mode::WindowGpu) {
    // A picture with much of its art still being made (a scene that just opened) is not shown:
    // the window keeps the last one (at the start: none) for a few frames while the game runs
    // on, rather than flashing half a screen.
    constexpr int kMissingToHold = 8, kMaxHeldFrames = 20;
    const int missing = _sprites.missing() + _fonts.pendingAsked();
    // After 20 held frames in a row one is shown regardless, and the count returns to 0. If much
    // is still missing, holding starts over, so the window gets at least one new picture in every
    // 21 frames.
    b.held = missing >= kMissingToHold && _heldFrames < kMaxHeldFrames;  // the first frames too
    _heldFrames = b.held ? _heldFrames + 1 : 0;
    _fonts.EndFrame();
    if (!b.held) b.ExecuteGpu(_list, _textures, _targetW, _targetH);
    return;
  }
  _fonts.EndFrame();
  b.EnsureFrame(_targetW, _targetH);
  RasterTarget t{b.frame.data(), b.frameW, b.frameH, b.frameW};
  // Black bars around the canvas; the canvas itself is cleared too unless a camera painted all of it.
  const bool covered = _canvasCovered;
  if (!covered) {
    SoftRaster::FillThreaded(t, 0xff000000u, _rasterThreads);
  } else {
    auto fillRect = [&](int x, int y, int w, int h) {
      if (w <= 0 || h <= 0) return;
      // A window into the frame: it starts at the bar's first pixel but keeps the full frame width
      // as its row length. The side bars span only the canvas's height, as the top and bottom bars
      // already fill the corners. Bars without width or height are skipped by the check above.
      RasterTarget sub{b.frame.data() + (size_t)y * b.frameW + x, w, h, b.frameW};
      SoftRaster::Fill(sub, 0xff000000u);
    };
    fillRect(0, 0, _targetW, _canvas.y);
    fillRect(0, _canvas.y + _canvas.h, _targetW, _targetH - _canvas.y - _canvas.h);
    fillRect(0, _canvas.y, _canvas.x, _canvas.h);
    fillRect(_canvas.x + _canvas.w, _canvas.y, _targetW - _canvas.x - _canvas.w, _canvas.h);
  }
  SoftRaster::Execute(_list, _textures, t, _rasterThreads);
}

void Renderer::Present() {
  Backend& b = *_backend;
  if (b.mode == Backend::Mode::WindowGpu) {
    b.PresentGpu();
  } else if (b.mode == Backend::Mode::WindowSoft) {
    // Fetched anew for each frame, because SDL invalidates the window surface when the window is
    // resized.
    SDL_Surface* ws = SDL_GetWindowSurface(b.window);
    if (!ws) return;
    // Wraps the frame's pixels without copying them, so freeing the surface leaves b.frame alone.
    // The format has no alpha, so the blit copies without blending and converts to whatever format
    // the window uses.
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(b.frame.data(), b.frameW, b.frameH, 32, b.frameW * 4,
                                                          SDL_PIXELFORMAT_XRGB8888);
    if (src) {
      SDL_BlitSurface(src, nullptr, ws, nullptr);
      SDL_FreeSurface(src);
    }
    SDL_UpdateWindowSurface(b.window);
  }
}

// Gives the last frame's picture as rows of 0xffRRGGBB, top row first, in the target's size, black
// bars included. Returns false in GPU mode when there is no scene texture to read, for example
// before the first frame was executed.
bool Renderer::ReadPixels(std::vector<uint32_t>& out, int& w, int& h) {
  Backend& b = *_backend;
  if (b.mode == Backend::Mode::WindowGpu) {
    // The window's own picture cannot be read back once presented: the last frame's list (kept
    // until the next BeginFrame) is drawn again into the scene texture.
    if (b.drawn && b.direct) b.ExecuteGpu(_list, _textures, _targetW, _targetH, true);
    if (!b.scene) return false;
    w = b.sceneW;
    h = b.sceneH;
    out.resize((size_t)w * h);
    SDL_SetRenderTarget(b.sdl, b.scene);
    int rc = SDL_RenderReadPixels(b.sdl, nullptr, SDL_PIXELFORMAT_ARGB8888, out.data(), w * 4);
    if (rc != 0) return false;
  } else {
    w = b.frameW;
    h = b.frameH;
    out = b.frame;
  }
  // Callers get opaque pixels, whatever alpha the drawing left in the target.
  for (auto& p : out) p |= 0xff000000u;
  return true;
}

bool Renderer::SaveScreenshot(const std::string& path) {
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  if (!ReadPixels(px, w, h)) {
    Log::Error("render: cannot read the picture for " + path);
    return false;
  }
  // Borrows px, which has to outlive the surface. The conversion makes its own copy without alpha,
  // after which the borrowed surface can go.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return false;
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB24, 0);
  SDL_FreeSurface(s);
  if (!rgb) return false;
  std::error_code ec;
  auto parent = std::filesystem::path(path).parent_path();
  // With an error code, failure to create the directories does not throw; it shows up when the
  // file is opened.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  // Through a FILE we own, so that a write the disk refused (full, I/O error) shows at the flush
  // and the close rather than passing for a picture.
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    SDL_FreeSurface(rgb);
    Log::Error("render: cannot write the screenshot " + path + ": " + std::strerror(errno));
    return false;
  }
  // SDL_FALSE leaves the file open when SDL is done with the stream, so that the flush and close
  // below can still report errors. The 1 passed to IMG_SavePNG_RW closes the stream wrapper
  // itself.
  SDL_RWops* rw = SDL_RWFromFP(f, SDL_FALSE);
  int rc = rw ? IMG_SavePNG_RW(rgb, rw, 1) : -1;
  SDL_FreeSurface(rgb);
  std::string why = rc != 0 ? std::string(IMG_GetError()) : std::string();
  bool ok = rc == 0;
  if (std::fflush(f) != 0 || std::ferror(f)) {
    ok = false;
    // The first failure is the one reported: a later one overwrites the message neither here nor
    // at the close.
    if (why.empty()) why = std::strerror(errno ? errno : EIO);
  }
  if (std::fclose(f) != 0) {
    if (ok) why = std::strerror(errno);
    ok = false;
  }
  if (!ok) {
    Log::Error("render: cannot write the screenshot " + path + ": " + why);
    return false;
  }
  return true;
}

// ------------------------------------------------------------------ world drawing

int Renderer::SpriteLevel(const RenderContext& ctx, Vec2 ax, Vec2 ay) const {
  // Scaled-up art (backdrops) gets a finer level so that its edges stay crisp.
  float sc = std::max(ax.sqrMagnitude(), ay.sqrMagnitude());
  // sc is a squared length, so 2.25 stands for a scale of 1.5. Up to that the camera's level
  // serves; at scale 2, sc is 4 and the level is chosen for twice the camera's pixels per unit.
  // The larger axis decides when the scale is uneven.
  if (sc <= 2.25f) return ctx.level;
  return std::max(ctx.level, SpriteLibrary::LevelFor(ctx.scale * std::sqrt(sc)));
}

// ax and ay are the world directions and lengths of the sprite's own x and y axes, so rotation and
// scale are both contained in them. Corners are worked out around the pivot in the sprite's units,
// then mapped to target pixels with y turned downwards. A region without a page draws nothing.
void Renderer::DrawSprite(RenderContext& ctx, const Sprite& s, Vec2 pos, Vec2 ax, Vec2 ay, Color color, bool flipX,
                          bool flipY) {
  const int level = SpriteLevel(ctx, ax, ay);
  const SpriteRegion& reg = _sprites.Region(s, level);
  if (reg.page < 0) return;
  const float ppu = reg.ppu;
  float m = reg.margin.x;
  // The quad includes the margin around the art, so the corners match the region's texture
  // coordinates. For a 2x1 sprite with a centred pivot and a margin of 0.01, left is -1.01 and top
  // 0.51; with the region's art 2 units wide, right is -1.01 + 2 + 0.02 = 1.01.
  float left = -s.pivot.x * s.size.x - m, top = (1 - s.pivot.y) * s.size.y + m;
  float right = left + reg.w / ppu + 2 * m, bottom = top - reg.h / ppu - 2 * m;
  // Negating an axis mirrors the sprite about its pivot, so one whose pivot is off centre also
  // moves to the other side of it.
  if (flipX) ax = -ax;
  if (flipY) ay = -ay;
  const float sc = ctx.scale;
  const float bx = ctx.centerX + (pos.x - ctx.projection.position.x) * sc;
  const float by = ctx.centerY - (pos.y - ctx.projection.position.y) * sc;
  auto corner = [&](float lx, float ly) {
    return Vec2{bx + (ax.x * lx + ay.x * ly) * sc, by - (ax.y * lx + ay.y * ly) * sc};
  };
  Vec2 p[4] = {corner(left, top), corner(right, top), corner(right, bottom), corner(left, bottom)};
  _list.Quad(reg.page, false, ctx.clip, p, reg.u0, reg.v0, reg.u1, reg.v1, Premultiply(color));
}

// ------------------------------------------------------------------ canvas drawing

void Renderer::SetCanvasClip(const Rect& r) {
  if (r.width <= 0 || r.height <= 0) {
    _canvasClip = _canvas;
    return;
  }
  Vec2 a = CanvasToTarget({r.x, r.y}), b = CanvasToTarget({r.x + r.width, r.y + r.height});
  _canvasClip = {(int)std::lround(a.x), (int)std::lround(a.y), (int)std::lround(b.x - a.x),
                 (int)std::lround(b.y - a.y)};
}

void Renderer::DrawRect(const Rect& r, Color color) {
  Vec2 a = CanvasToTarget({r.x, r.y}), b = CanvasToTarget({r.x + r.width, r.y + r.height});
  Vec2 p[4] = {{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}};
  // A plain colour is drawn as a textured quad whose four corners all sample the white texel, so
  // it goes through the same list as sprites.
  _list.Quad(0, true, _canvasClip, p, _textures.whiteU(), _textures.whiteV(), _textures.whiteU(), _textures.whiteV(),
             Premultiply(color));
}

// Stretches the sprite over the rectangle, ignoring its pivot and proportions. fill shows the left
// part only, from 0 (nothing) to 1 (all).
void Renderer::DrawImage(const Sprite* s, const Rect& r, Color color, float fill) {
  if (!s || r.width <= 0 || r.height <= 0) return;
  fill = Mathf::Clamp01(fill);
  if (fill <= 0) return;
  float pxPerUnit = r.width * canvasScale() / std::max(s->size.x, 1e-4f);
  int level = SpriteLibrary::LevelFor(pxPerUnit);
  const SpriteRegion& reg = _sprites.Region(*s, level);
  if (reg.page < 0) return;
  const TexturePage& pg = _textures.Page(reg.page);
  Vec2 a = CanvasToTarget({r.x, r.y}), b = CanvasToTarget({r.x + r.width, r.y + r.height});
  // The art's texels span the rectangle; the margin texel extends it by one texel's worth.
  float mx = (b.x - a.x) / reg.w, my = (b.y - a.y) / reg.h;
  float x1 = b.x + mx, u1 = reg.u1;
  // Position and texture coordinate are cut at the same fraction, so the image is cropped, not
  // squeezed. With fill 0.5, a rectangle 100 pixels wide and a region of 50 texels starting at x =
  // 1, the quad ends at pixel 50 and at texel 1 + 25 = 26.
  if (fill < 1) {  // cut at the fill edge, without the right margin
    x1 = a.x + (b.x - a.x) * fill;
    u1 = (reg.x + reg.w * fill) / (float)pg.width;
  }
  Vec2 p[4] = {{a.x - mx, a.y - my}, {x1, a.y - my}, {x1, b.y + my}, {a.x - mx, b.y + my}};
  _list.Quad(reg.page, false, _canvasClip, p, reg.u0, reg.v0, u1, reg.v1, Premultiply(color));
}

// Draws the sprite as a 3x3 grid whose corners keep their proportions while the edges and middle
// stretch. slice holds the border widths in world units in the order left, top, right, bottom. A
// sprite without borders is drawn as a plain image.
void Renderer::DrawNineSlice(const Sprite* s, const Rect& r, Color color, float border) {
  if (!s || r.width <= 0 || r.height <= 0) return;
  if (s->slice[0] <= 0 && s->slice[1] <= 0 && s->slice[2] <= 0 && s->slice[3] <= 0) {
    DrawImage(s, r, color);
    return;
  }
  const float sc = canvasScale();
  // Canvas pixels per world unit of the borders: the art's own size (1 SVG unit = 1 canvas px)
  // unless a border width is given (for the largest border).
  float maxB = std::max({s->slice[0], s->slice[1], s->slice[2], s->slice[3]});
  // With border 10 and a largest slice of 0.2, a unit is 50 canvas pixels, so that slice comes out
  // at 10 and the smaller ones in proportion.
  float unitPx = border > 0 ? border / maxB : 100.f;
  float bl = s->slice[0] * unitPx, bt = s->slice[1] * unitPx, br = s->slice[2] * unitPx, bb = s->slice[3] * unitPx;
  float fitX = std::min(1.f, r.width / std::max(bl + br, 1e-3f)), fitY = std::min(1.f, r.height / std::max(bt + bb, 1e-3f));
  // One factor for both axes, so corners that do not fit shrink without distortion. Two side
  // borders of 20 in a rectangle 30 wide give 0.75, so each becomes 15 and the middle column
  // vanishes.
  float fit = std::min(fitX, fitY);
  bl *= fit, br *= fit, bt *= fit, bb *= fit;
  int level = SpriteLibrary::LevelFor(unitPx * fit * sc);
  const SpriteRegion& reg = _sprites.Region(*s, level);
  if (reg.page < 0) return;
  const TexturePage& pg = _textures.Page(reg.page);
  const float ppu = reg.ppu;
  Vec2 a = CanvasToTarget({r.x, r.y}), b = CanvasToTarget({r.x + r.width, r.y + r.height});
  float X[4] = {a.x, a.x + bl * sc, b.x - br * sc, b.x};
  float Y[4] = {a.y, a.y + bt * sc, b.y - bb * sc, b.y};
  float TU[4] = {(float)reg.x, reg.x + s->slice[0] * ppu, reg.x + reg.w - s->slice[2] * ppu, (float)(reg.x + reg.w)};
  float TV[4] = {(float)reg.y, reg.y + s->slice[1] * ppu, reg.y + reg.h - s->slice[3] * ppu, (float)(reg.y + reg.h)};
  // Outer margin of one texel on every side (transparent), scaled like the corners.
  float mx0 = (X[1] - X[0]) / std::max(TU[1] - TU[0], 1e-3f), mx1 = (X[3] - X[2]) / std::max(TU[3] - TU[2], 1e-3f);
  float my0 = (Y[1] - Y[0]) / std::max(TV[1] - TV[0], 1e-3f), my1 = (Y[3] - Y[2]) / std::max(TV[3] - TV[2], 1e-3f);
  X[0] -= mx0, X[3] += mx1, Y[0] -= my0, Y[3] += my1;
  TU[0] -= 1, TU[3] += 1, TV[0] -= 1, TV[3] += 1;
  Rgba8 c = Premultiply(color);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      // Skips columns and rows without size: a side whose border is 0, or a middle squeezed out by
      // the fit above.
      if (X[i + 1] <= X[i] || Y[j + 1] <= Y[j]) continue;
      Vec2 p[4] = {{X[i], Y[j]}, {X[i + 1], Y[j]}, {X[i + 1], Y[j + 1]}, {X[i], Y[j + 1]}};
      _list.Quad(reg.page, false, _canvasClip, p, TU[i] / pg.width, TV[j] / pg.height, TU[i + 1] / pg.width,
                 TV[j + 1] / pg.height, c);
    }
}

// Breaks text into lines at newlines and, if wrapPx is above 0, at spaces. lines receives byte
// ranges into text, end exclusive, and widths their lengths in the font's own pixels; the result
// is the widest. Empty text still gives one line of width 0, and a trailing newline adds an empty
// line.
float Renderer::TextLayout(void* fontPtr, std::string_view text, float wrapPx,
                           std::vector<std::pair<size_t, size_t>>& lines, std::vector<float>& widths) {
  auto* f = static_cast<FontCache::SizedFont*>(fontPtr);
  lines.clear();
  widths.clear();
  float maxW = 0;
  size_t lineStart = 0, i = 0, lastSpace = std::string::npos;
  float pen = 0, penAtSpace = 0;
  uint32_t prev = 0;
  auto endLine = [&](size_t end, size_t next, float w) {
    lines.emplace_back(lineStart, end);
    widths.push_back(w);
    maxW = std::max(maxW, w);
    lineStart = next;
    pen = 0;
    prev = 0;
    lastSpace = std::string::npos;
  };
  while (i < text.size()) {
    size_t at = i;
    uint32_t cp = NextCodepoint(text, i);
    if (cp == '\n') {
      endLine(at, i, pen);
      continue;
    }
    const FontCache::Glyph* g = _fonts.GlyphOf(f, cp);
    float adv = (g ? g->advance : 0) + _fonts.Kerning(f, prev, cp);
    if (cp == ' ') {
      lastSpace = at;
      penAtSpace = pen;
    }
    // Breaks at the last space and returns to the character after it, so the carried word is
    // measured again on its new line. If each character of "aa bb" is 10 wide and wrapPx is 45,
    // the second b would reach 50: the first line is bytes 0 to 2 with width 20, and reading
    // resumes at byte 3. A word with no space before it on its line is not split and may run over
    // the limit.
    if (wrapPx > 0 && pen + adv > wrapPx && lastSpace != std::string::npos && cp != ' ') {
      size_t next = lastSpace + 1;
      endLine(lastSpace, next, penAtSpace);
      i = next;
      continue;
    }
    pen += adv;
    prev = cp;
  }
  endLine(text.size(), text.size(), pen);
  return maxW;
}

namespace {
// The font's pixel size for a style, and the factor its glyphs are drawn at.
struct TextSize {
  int px = 0, outlinePx = 0;
  float q = 1;
};
TextSize SizeFor(const TextStyle& style, float sc) {
  TextSize t;
  float base = style.size * sc;
  float octave = 1;
  // Rounds a text scale to quarter steps of a doubling, so an animated scale needs few font sizes
  // instead of a new one each frame. Size 40 at scale 1.1 with sc 1 rounds to a factor of 1.189
  // and px 48; q is then 44 / 48 = 0.917, which brings the drawn size back to exactly 44.
  if (std::fabs(style.scale - 1.f) > 1e-3f && style.scale > 0) octave = std::exp2(std::round(std::log2(style.scale) * 4) / 4);
  t.px = (int)std::lround(base * octave);
  if (t.px > 0) t.q = base * style.scale / (float)t.px;
  // A requested outline is at least one pixel wide, so it does not round away on a small canvas.
  t.outlinePx = style.outline > 0 ? std::max(1, (int)std::lround(style.outline * sc * octave)) : 0;
  return t;
}
}  // namespace

Vec2 Renderer::MeasureText(std::string_view font, std::string_view text, const TextStyle& style, float wrapWidth) {
  float sc = canvasScale();
  TextSize ts = SizeFor(style, sc);
  auto* f = _fonts.Get(font, ts.px, 0);
  if (!f) return {};
  // The layout works in unscaled font pixels, so the wrap width is divided by q going in and the
  // result multiplied by q coming out. This fills _lines and _lineWidths, which DrawText shares;
  // neither method may rely on their contents from an earlier call.
  float w = TextLayout(f, text, wrapWidth * sc / ts.q, _lines, _lineWidths) * ts.q;
  float lh = _fonts.LineHeight(f) * style.lineSpacing * ts.q;
  return {w / sc, (lh * (float)_lines.size()) / sc};
}

void Renderer::WarmText(std::string_view font, std::string_view text, const TextStyle& style) {
  TextSize ts = SizeFor(style, canvasScale());
  if (ts.px < 2) return;
  if (_fonts.streaming()) {  // made in the frames' spare time instead of all at once
    _fonts.QueueWarm(font, ts.px, ts.outlinePx, text);
    return;
  }
  FontCache::SizedFont* sized[2] = {_fonts.Get(font, ts.px, 0), ts.outlinePx ? _fonts.Get(font, ts.px, ts.outlinePx) : nullptr};
  for (auto* f : sized) {
    if (!f) continue;
    // Digits and number signs are made along with the text, so a counter can change its value
    // later without needing new glyphs.
    for (std::string_view t : {text, std::string_view("0123456789+-,.")}) {
      size_t i = 0;
      while (i < t.size()) _fonts.GlyphOf(f, NextCodepoint(t, i));
    }
  }
}

// Lays the text out once with the fill font, then draws the whole block in up to three passes:
// shadow, outline, fill. Finishing one pass before starting the next keeps a letter's outline from
// covering its neighbour's fill. Sizes below 2 pixels are not drawn.
void Renderer::DrawText(std::string_view font, std::string_view text, const Rect& r, const TextStyle& style) {
  if (text.empty()) return;
  const float sc = canvasScale();
  const TextSize ts = SizeFor(style, sc);
  const int px = ts.px;
  const float q = ts.q;
  if (px < 2) return;
  auto* fill = _fonts.Get(font, px, 0);
  if (!fill) return;
  int outlinePx = ts.outlinePx;
  auto* outline = outlinePx ? _fonts.Get(font, px, outlinePx) : nullptr;
  TextLayout(fill, text, style.wrap ? r.width * sc / q : 0, _lines, _lineWidths);
  float lh = _fonts.LineHeight(fill) * style.lineSpacing * q;
  float blockH = lh * (float)_lines.size();
  Vec2 a = CanvasToTarget({r.x, r.y}), b = CanvasToTarget({r.x + r.width, r.y + r.height});
  // The anchor counts in rows of three, left to right and top to bottom: value 5 gives column 2
  // and row 1, the right edge at middle height.
  int col = (int)style.anchor % 3, row = (int)style.anchor / 3;
  float top = row == 0 ? a.y : row == 1 ? (a.y + b.y - blockH) * 0.5f : b.y - blockH;
  struct Pass {
    FontCache::SizedFont* font;
    Rgba8 color;
    Vec2 offset;
  };
  Pass passes[3];
  int n = 0;
  if (style.shadowOffset.x != 0 || style.shadowOffset.y != 0)
    passes[n++] = {outline ? outline : fill, Premultiply(style.shadowColor), style.shadowOffset * sc};
  if (outline) passes[n++] = {outline, Premultiply(style.outlineColor), {0, 0}};
  passes[n++] = {fill, Premultiply(style.color), {0, 0}};
  for (int pi = 0; pi < n; ++pi) {
    const Pass& ps = passes[pi];
    for (size_t li = 0; li < _lines.size(); ++li) {
      float w = _lineWidths[li] * q;
      float left = col == 0 ? a.x : col == 1 ? (a.x + b.x - w) * 0.5f : b.x - w;
      // Each line starts on a whole pixel, which keeps text sharp when it is centred or its shadow
      // offset is fractional.
      float pen = std::round(left + ps.offset.x);
      float lineTop = std::round(top + lh * (float)li + ps.offset.y);
      uint32_t prev = 0;
      std::string_view line = text.substr(_lines[li].first, _lines[li].second - _lines[li].first);
      size_t i = 0;
      while (i < line.size()) {
        uint32_t cp = NextCodepoint(line, i);
        pen += (float)_fonts.Kerning(fill, prev, cp) * q;
        const FontCache::Glyph* g = _fonts.GlyphOf(ps.font, cp);
        // The pen advances by the fill font's widths in every pass, so outline and shadow stay
        // under their letters and the line keeps its measured width. A glyph without a page still
        // moves the pen.
        const FontCache::Glyph* gf = ps.font == fill ? g : _fonts.GlyphOf(fill, cp);
        if (g && g->page >= 0) {
          // The quad is one texel larger than the glyph on each side, matching the margin in its
          // texture coordinates, so filtered edges are not cut off.
          float x0 = pen + (float)(g->ox - 1) * q, y0 = lineTop + (float)(g->oy - 1) * q;
          float x1 = x0 + (float)(g->w + 2) * q, y1 = y0 + (float)(g->h + 2) * q;
          Vec2 p[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
          _list.Quad(g->page, false, _canvasClip, p, g->u0, g->v0, g->u1, g->v1, ps.color);
        }
        pen += gf ? (float)gf->advance * q : 0;
        prev = cp;
      }
    }
  }
}

}  // namespace engine
