#include "engine/render/Sprites.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "engine/core/FileText.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// Attributes of the root <svg ...> element.
bool RootAttributes(const std::string& text, std::unordered_map<std::string, std::string>& out) {
  size_t p = 0;
  for (;;) {
    p = text.find("<svg", p);
    if (p == std::string::npos) return false;
    char c = p + 4 < text.size() ? text[p + 4] : 0;
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '>') break;
    p += 4;
  }
  size_t end = text.find('>', p);
  if (end == std::string::npos) return false;
  size_t i = p + 4;
  while (i < end) {
    while (i < end && std::isspace((unsigned char)text[i])) ++i;
    size_t ns = i;
    while (i < end && text[i] != '=' && !std::isspace((unsigned char)text[i]) && text[i] != '/') ++i;
    std::string name = text.substr(ns, i - ns);
    while (i < end && std::isspace((unsigned char)text[i])) ++i;
    if (i >= end || text[i] != '=') {
      ++i;
      continue;
    }
    ++i;
    while (i < end && std::isspace((unsigned char)text[i])) ++i;
    if (i >= end || (text[i] != '"' && text[i] != '\'')) continue;
    char q = text[i++];
    size_t vs = i;
    while (i < end && text[i] != q) ++i;
    out[name] = text.substr(vs, i - vs);
    ++i;
  }
  return true;
}

std::vector<float> Numbers(const std::string& s) {
  std::vector<float> v;
  std::string t = s;
  for (char& c : t)
    if (c == ',') c = ' ';
  std::istringstream in(t);
  float f;
  while (in >> f) {
    v.push_back(f);
    // Skip unit suffixes such as "px".
    while (in && std::isalpha(in.peek())) in.get();
  }
  return v;
}

// Trims edge rows and columns that hold a texel short of full alpha until the rest is opaque.
void FindOpaqueRect(const std::vector<uint32_t>& px, SpriteRegion& r) {
  const int w = r.w;
  auto opaque = [&](int x, int y) { return (px[(size_t)y * w + x] >> 24) == 255; };
  int x0 = 0, y0 = 0, x1 = r.w, y1 = r.h;
  auto rowOpaque = [&](int y) {
    for (int x = x0; x < x1; ++x)
      if (!opaque(x, y)) return false;
    return true;
  };
  auto colOpaque = [&](int x) {
    for (int y = y0; y < y1; ++y)
      if (!opaque(x, y)) return false;
    return true;
  };
  for (bool trimmed = true; trimmed && x0 < x1 && y0 < y1;) {
    trimmed = false;
    if (!rowOpaque(y0)) ++y0, trimmed = true;
    if (y0 < y1 && !rowOpaque(y1 - 1)) --y1, trimmed = true;
    if (x0 < x1 && !colOpaque(x0)) ++x0, trimmed = true;
    if (x0 < x1 && !colOpaque(x1 - 1)) --x1, trimmed = true;
    // See-through art (a ring, a cloud) is not worth the scan: stop once a side lost a quarter.
    if (y0 > r.h / 4 || y1 < r.h - r.h / 4 || x0 > r.w / 4 || x1 < r.w - r.w / 4) break;
  }
  bool all = x0 < x1 && y0 < y1;
  for (int y = y0; all && y < y1; ++y) all = rowOpaque(y);
  if (!all) x0 = y0 = x1 = y1 = 0;
  r.opaqueX0 = x0, r.opaqueY0 = y0, r.opaqueX1 = x1, r.opaqueY1 = y1;
}

}  // namespace

SpriteLibrary::~SpriteLibrary() = default;

int SpriteLibrary::LoadDirectory(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    Log::Error("art: no art folder at " + dir);
    return 0;
  }
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file() && it->path().extension() == ".svg") files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  int n = 0;
  for (const auto& f : files) {
    std::string text;
    ReadFileText(f, text);  // an unreadable file is an empty picture, which AddSvg refuses
    std::string name = fs::relative(f, dir, ec).replace_extension().generic_string();
    if (AddSvg(name, text, f.string())) ++n;
  }
  return n;
}

bool SpriteLibrary::AddSvg(const std::string& name, const std::string& svg, const std::string& file) {
  std::unordered_map<std::string, std::string> attr;
  if (!RootAttributes(svg, attr)) {
    Log::Error("art: " + file + ": no <svg> root element");
    return false;
  }
  float w = 0, h = 0;
  if (attr.count("width") && attr.count("height")) {
    auto a = Numbers(attr["width"]), b = Numbers(attr["height"]);
    if (!a.empty() && !b.empty()) {
      w = a[0];
      h = b[0];
    }
  }
  if ((w <= 0 || h <= 0) && attr.count("viewBox")) {
    auto v = Numbers(attr["viewBox"]);
    if (v.size() == 4) {
      w = v[2];
      h = v[3];
    }
  }
  if (!(w > 0 && h > 0) || w > 100000 || h > 100000) {
    Log::Error("art: " + file + ": width/height (or viewBox) missing or invalid");
    return false;
  }
  auto e = std::make_unique<Entry>();
  e->svg = svg;
  Sprite& s = e->sprite;
  s.name = name;
  s.file = file;
  s.size = {w / 100.f, h / 100.f};
  s.pivot = {0.5f, 0.5f};
  if (attr.count("data-pivot")) {
    auto v = Numbers(attr["data-pivot"]);
    if (v.size() != 2 || !(v[0] >= -1 && v[0] <= 2 && v[1] >= -1 && v[1] <= 2)) {
      Log::Error("art: " + file + ": data-pivot must be two numbers \"x y\" (0..1)");
      return false;
    }
    s.pivot = {v[0], v[1]};
  }
  if (attr.count("data-slice")) {
    auto v = Numbers(attr["data-slice"]);
    if (v.size() != 4) {
      Log::Error("art: " + file + ": data-slice must be four numbers \"l t r b\"");
      return false;
    }
    for (int i = 0; i < 4; ++i) s.slice[(size_t)i] = std::clamp(v[(size_t)i], 0.f, std::max(w, h)) / 100.f;
  }
  // Parse once now so that a broken file is reported at load, not in the middle of play.
  SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), (int)svg.size());
  SDL_Surface* test = rw ? IMG_LoadSizedSVG_RW(rw, 8, 0) : nullptr;
  if (rw) SDL_RWclose(rw);
  if (!test) {
    Log::Error("art: " + file + ": cannot read the SVG (" + std::string(IMG_GetError()) + ")");
    return false;
  }
  SDL_FreeSurface(test);
  if (auto it = _byName.find(name); it != _byName.end()) {
    Log::Warning("art: " + file + ": replaces the sprite " + name);
    it->second->sprite = s;
    it->second->svg = svg;
    return true;
  }
  Entry* raw = e.get();
  _entries.push_back(std::move(e));
  _byName.emplace(name, raw);
  _levelReady.fill(false);  // new art must be packed into every level
  return true;
}

const Sprite* SpriteLibrary::Find(std::string_view name) const {
  auto it = _byName.find(name);
  return it == _byName.end() ? nullptr : &it->second->sprite;
}

size_t SpriteLibrary::rasterBytes() const {
  size_t n = 0;
  for (const auto& e : _entries)
    for (const auto& px : e->pixels) n += px.capacity() * sizeof(uint32_t);
  return n;
}

std::vector<const Sprite*> SpriteLibrary::All() const {
  std::vector<const Sprite*> v;
  for (auto& e : _entries) v.push_back(&e->sprite);
  return v;
}

int SpriteLibrary::LevelFor(float ppu) {
  for (int i = 0; i < Sprite::kLevels; ++i)
    if (Sprite::kLevelPpu[i] >= ppu * 0.9f) return i;
  return Sprite::kLevels - 1;
}

bool SpriteLibrary::Rasterise(Entry& e, int level) {
  Sprite& s = e.sprite;
  float svgW = s.size.x * 100.f, svgH = s.size.y * 100.f;
  float scale = Sprite::kLevelPpu[level] / 100.f;
  const float maxDim = 1024.f;
  if (std::max(svgW, svgH) * scale > maxDim) scale = maxDim / std::max(svgW, svgH);
  int w = std::max(1, (int)std::lround(svgW * scale));
  scale = w / svgW;
  SDL_RWops* rw = SDL_RWFromConstMem(e.svg.data(), (int)e.svg.size());
  SDL_Surface* surf = rw ? IMG_LoadSizedSVG_RW(rw, w, 0) : nullptr;
  if (rw) SDL_RWclose(rw);
  if (!surf) return false;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(surf, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(surf);
  if (!argb) return false;
  auto& px = e.pixels[(size_t)level];
  px.resize((size_t)argb->w * argb->h);
  SDL_LockSurface(argb);
  for (int y = 0; y < argb->h; ++y) {
    const uint32_t* row = (const uint32_t*)((const uint8_t*)argb->pixels + (size_t)y * argb->pitch);
    for (int x = 0; x < argb->w; ++x) px[(size_t)y * argb->w + x] = PremultiplyArgb(row[x]);
  }
  SDL_UnlockSurface(argb);
  SpriteRegion& r = s.levels[(size_t)level];
  r.opaque = std::all_of(px.begin(), px.end(), [](uint32_t c) { return (c >> 24) == 255; });
  r.w = argb->w;
  r.h = argb->h;
  FindOpaqueRect(px, r);
  s.ppu[(size_t)level] = scale * 100.f;
  SDL_FreeSurface(argb);
  return true;
}

void SpriteLibrary::EnsureLevel(int level) {
  level = std::clamp(level, 0, Sprite::kLevels - 1);
  if (_levelReady[(size_t)level]) return;
  _levelReady[(size_t)level] = true;
  // Drop an earlier packing of this level (art was added since).
  for (int p : _levelPages[level]) _textures.Release(p);
  _levelPages[level].clear();
  // Rasterising is most of the cost: workers share it (each sprite is its own job; the browser
  // build has no threads and does it here).
  std::vector<char> ok(_entries.size(), 1);
  {
    std::atomic<size_t> next{0};
    auto work = [&] {
      for (size_t i = next++; i < _entries.size(); i = next++) {
        Entry& e = *_entries[i];
        if (e.pixels[(size_t)level].empty()) ok[i] = Rasterise(e, level) ? 1 : 0;
      }
    };
#if defined(__EMSCRIPTEN__)
    const size_t threads = 1;
#else
    const size_t threads = std::min<size_t>({_entries.size(), std::max(1u, std::thread::hardware_concurrency()), 4});
#endif
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
  }
  std::vector<Entry*> order;
  for (size_t i = 0; i < _entries.size(); ++i) {
    Entry* e = _entries[i].get();
    if (!ok[i]) {
      Log::Error("art: " + e->sprite.file + ": rasterising failed");
      e->sprite.levels[(size_t)level] = SpriteRegion{};
      continue;
    }
    order.push_back(e);
  }
  // Tallest first packs shelves tightly.
  std::stable_sort(order.begin(), order.end(), [level](const Entry* a, const Entry* b) {
    return a->sprite.levels[(size_t)level].h > b->sprite.levels[(size_t)level].h;
  });
  // Shelves first, pages after: each page is then made as tall as the shelves it holds (the
  // last page of a level is mostly short), so no memory goes to rows that hold nothing.
  const int W = TextureStore::kAtlasWidth, H = TextureStore::kAtlasHeight;
  struct Placed {
    Entry* e;
    int page, x, y;  // page: index among this level's pages
  };
  std::vector<Placed> placed;
  placed.reserve(order.size());
  std::vector<int> heights;
  std::unique_ptr<ShelfPacker> packer;
  for (Entry* e : order) {
    SpriteRegion& r = e->sprite.levels[(size_t)level];
    int aw = r.w + 4, ah = r.h + 4, x = 0, y = 0;
    if (!packer || !packer->Insert(aw, ah, x, y)) {
      packer = std::make_unique<ShelfPacker>(W, H);
      heights.push_back(0);
      if (!packer->Insert(aw, ah, x, y)) continue;  // cannot happen: art is capped at 1024
    }
    heights.back() = packer->usedHeight();
    placed.push_back({e, (int)heights.size() - 1, x, y});
  }
  std::vector<int> pages;
  for (int h : heights) {
    pages.push_back(_textures.Create(W, h, false, "art level " + std::to_string(level)));
    _levelPages[level].push_back(pages.back());
  }
  for (const Placed& pl : placed) {
    Entry* e = pl.e;
    const int x = pl.x, y = pl.y, page = pages[(size_t)pl.page];
    SpriteRegion& r = e->sprite.levels[(size_t)level];
    TexturePage& tp = _textures.Page(page);
    const int PH = tp.height;
    const auto& px = e->pixels[(size_t)level];
    // The art with its edge texels repeated into the two-texel border: art that is opaque up to
    // its edge (tiles, backdrops) then joins its neighbours without seams, and transparent edges
    // stay transparent.
    for (int j = -2; j < r.h + 2; ++j) {
      const uint32_t* src = px.data() + (size_t)std::clamp(j, 0, r.h - 1) * r.w;
      uint32_t* dst = tp.pixels.data() + (size_t)(y + 2 + j) * W + x + 2;
      std::copy(src, src + r.w, dst);
      dst[-2] = dst[-1] = src[0];
      dst[r.w] = dst[r.w + 1] = src[r.w - 1];
    }
    ++tp.version;
    r.page = page;
    r.x = x + 2;
    r.y = y + 2;
    r.u0 = (r.x - 1) / (float)W;
    r.v0 = (r.y - 1) / (float)PH;
    r.u1 = (r.x + r.w + 1) / (float)W;
    r.v1 = (r.y + r.h + 1) / (float)PH;
    float ppu = e->sprite.ppu[(size_t)level];
    r.margin = {1.f / ppu, 1.f / ppu};
  }
  // The pages hold the art now: the sprites' own rasters go (Pixels rasterises one again).
  for (Entry* e : order) {
    e->pixels[(size_t)level].clear();
    e->pixels[(size_t)level].shrink_to_fit();
  }
}

const SpriteRegion& SpriteLibrary::Region(const Sprite& s, int level) {
  EnsureLevel(level);
  return s.levels[(size_t)std::clamp(level, 0, Sprite::kLevels - 1)];
}

const std::vector<uint32_t>* SpriteLibrary::Pixels(const Sprite& s, int level) {
  EnsureLevel(level);
  auto it = _byName.find(s.name);
  if (it == _byName.end()) return nullptr;
  level = std::clamp(level, 0, Sprite::kLevels - 1);
  Entry& e = *it->second;
  auto& px = e.pixels[(size_t)level];
  // Kept from here on: only the few sprites that effects vary ask for theirs.
  if (px.empty() && e.sprite.levels[(size_t)level].page >= 0) Rasterise(e, level);
  return px.empty() ? nullptr : &px;
}

}  // namespace engine
