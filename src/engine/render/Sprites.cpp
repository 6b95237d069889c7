/*
 * Turns SVG text into premultiplied texels and packs them into shared texture pages, once per
 * sprite and resolution level. Loading checks each picture and makes an Entry; texels are made
 * later, when Region is asked for a level. Without streaming that happens in place. With it,
 * Request queues jobs, workers rasterise them, and Update, called each frame, packs the results.
 * _mutex guards the queues, _busy, _stop and what workers read of an Entry (generation, taken);
 * states, sprites and pages belong to the calling thread.
 */
#include "engine/render/Sprites.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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
    // The character after the name must end it, so an element whose name merely begins with "svg"
    // is passed over.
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

// Commas count as spaces, so "0 0,64 32" gives four numbers and "10px" gives 10. Text that does
// not start with a number gives an empty list, which callers must check before indexing.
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
  // Each pass peels at most one line from each side. The lambdas see the current edges, so a clear
  // corner removed with its row no longer counts against its column. A 100 x 100 picture with a
  // one-texel clear frame ends at 1..99 after one pass, the upper ends being exclusive.
  for (bool trimmed = true; trimmed && x0 < x1 && y0 < y1;) {
    trimmed = false;
    if (!rowOpaque(y0)) ++y0, trimmed = true;
    if (y0 < y1 && !rowOpaque(y1 - 1)) --y1, trimmed = true;
    if (x0 < x1 && !colOpaque(x0)) ++x0, trimmed = true;
    if (x0 < x1 && !colOpaque(x1 - 1)) --x1, trimmed = true;
    // See-through art (a ring, a cloud) is not worth the scan: stop once a side lost a quarter.
    if (y0 > r.h / 4 || y1 < r.h - r.h / 4 || x0 > r.w / 4 || x1 < r.w - r.w / 4) break;
  }
  // Opaque edges say nothing about a hole inside, and the early stop can leave clear edges, so the
  // remaining rectangle is checked in full. One texel short of full alpha empties it.
  bool all = x0 < x1 && y0 < y1;
  for (int y = y0; all && y < y1; ++y) all = rowOpaque(y);
  if (!all) x0 = y0 = x1 = y1 = 0;
  r.opaqueX0 = x0, r.opaqueY0 = y0, r.opaqueX1 = x1, r.opaqueY1 = y1;
}

}  // namespace

// The workers use this object's queues and mutex, so they must have ended before the members are
// destroyed.
SpriteLibrary::~SpriteLibrary() { StopWorkers(); }

namespace {
// Reads the picture once, small; false with the reason when it cannot be read (any thread).
// The picture's size from its root element: width/height, else the viewBox; 0 when neither says.
void SvgSize(std::unordered_map<std::string, std::string>& attr, float& w, float& h) {
  w = h = 0;
  if (attr.count("width") && attr.count("height")) {
    auto a = Numbers(attr["width"]), b = Numbers(attr["height"]);
    if (!a.empty() && !b.empty()) {
      w = a[0];
      h = b[0];
    }
  }
  if ((w <= 0 || h <= 0) && attr.count("viewBox")) {
    auto v = Numbers(attr["viewBox"]);
    // The four numbers are left, top, width and height: "0 0 64 32" gives 64 by 32.
    if (v.size() == 4) {
      w = v[2];
      h = v[3];
    }
  }
}

// Written as positive tests so that NaN, which fails every comparison, is refused as well.
bool SizeOk(float w, float h) { return w > 0 && h > 0 && w <= 100000 && h <= 100000; }

bool TestRead(const std::string& svg, std::string& why) {
  // A file without an <svg> root or a size is refused by name before the reader sees it (the SVG
  // reader leaks a little on such input).
  std::unordered_map<std::string, std::string> attr;
  float w = 0, h = 0;
  if (RootAttributes(svg, attr)) SvgSize(attr, w, h);
  if (!SizeOk(w, h)) {
    why = "no <svg> root with a size";
    return false;
  }
  // The stream reads the string's own memory without a copy, so the text must outlive it. Width 8
  // with height 0 lets the reader choose the height from the picture's proportions.
  SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), (int)svg.size());
  SDL_Surface* test = rw ? IMG_LoadSizedSVG_RW(rw, 8, 0) : nullptr;
  if (rw) SDL_RWclose(rw);
  if (!test) {
    why = IMG_GetError();
    return false;
  }
  SDL_FreeSurface(test);
  return true;
}
}  // namespace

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
  // Directory order is unspecified. Sorting fixes the sprite indices and decides which file wins
  // when two give the same name.
  std::sort(files.begin(), files.end());
  // Reading and test-reading each picture is most of the cost and touches nothing shared: workers
  // share it (the browser build has no threads and does it here); the sprites are then added in
  // order, so messages and names come as before.
  struct Read {
    std::string text, error;
    bool ok = false;
  };
  std::vector<Read> read(files.size());
  {
    std::atomic<size_t> next{0};
    auto work = [&] {
      // The atomic counter hands each index to one thread, so the writes to read[i] need no lock.
      for (size_t i = next++; i < files.size(); i = next++) {
        ReadFileText(files[i], read[i].text);  // an unreadable file is an empty picture, which is refused
        read[i].ok = TestRead(read[i].text, read[i].error);
      }
    };
#if defined(__EMSCRIPTEN__)
    const size_t threads = 1;
#else
    // The count includes the calling thread, which is why the pool starts at 1.
    // hardware_concurrency may return 0, hence the floor of 1; with no files nothing is started
    // and work returns at once.
    const size_t threads = std::min<size_t>({files.size(), std::max(1u, std::thread::hardware_concurrency()), 4});
#endif
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
  }
  int n = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    // The name is the path below dir without its extension, with forward slashes on every
    // platform: ui/heart.svg becomes "ui/heart".
    std::string name = fs::relative(files[i], dir, ec).replace_extension().generic_string();
    if (AddSvgRead(name, read[i].text, files[i].string(), read[i].ok, read[i].error)) ++n;
  }
  return n;
}

bool SpriteLibrary::AddSvg(const std::string& name, const std::string& svg, const std::string& file) {
  std::string why;
  bool ok = TestRead(svg, why);
  return AddSvgRead(name, svg, file, ok, why);
}

bool SpriteLibrary::AddSvgRead(const std::string& name, const std::string& svg, const std::string& file, bool read,
                               const std::string& readError) {
  std::unordered_map<std::string, std::string> attr;
  if (!RootAttributes(svg, attr)) {
    Log::Error("art: " + file + ": no <svg> root element");
    return false;
  }
  float w = 0, h = 0;
  SvgSize(attr, w, h);
  if (!SizeOk(w, h)) {
    Log::Error("art: " + file + ": width/height (or viewBox) missing or invalid");
    return false;
  }
  // The sprite is built aside and joins the library after the last check, so a refused file leaves
  // an earlier sprite of the same name as it was.
  auto e = std::make_unique<Entry>();
  e->svg = std::make_shared<const std::string>(svg);
  Sprite& s = e->sprite;
  s.name = name;
  s.file = file;
  // 100 SVG units make one world unit: a width of 256 becomes 2.56. Rasterise multiplies by 100
  // again, so the two must change together.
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
  // Read once (TestRead) so that a broken file is reported at load, not in the middle of play.
  if (!read) {
    Log::Error("art: " + file + ": cannot read the SVG (" + readError + ")");
    return false;
  }
  if (auto it = _byName.find(name); it != _byName.end()) {
    Log::Warning("art: " + file + ": replaces the sprite " + name);
    Entry& old = *it->second;
    // The entry keeps its address and index, so Sprite pointers handed out earlier stay valid and
    // show the new art.
    s.index = old.sprite.index;
    old.sprite = s;  // packed anew at each level when next drawn (the old texels stay unused)
    old.svg = e->svg;
    old.state.fill(State::None);
    old.urgent.fill(false);
    for (auto& px : old.pixels) px.clear();
    std::lock_guard<std::mutex> lk(_mutex);
    // Workers compare the generation and set taken under the lock, so both change together here.
    // Clearing taken lets the new art be rasterised at levels the old art had already used.
    ++old.generation;  // jobs of the old art still out are dropped
    old.taken.fill(false);
    return true;
  }
  s.index = (int)_entries.size();
  Entry* raw = e.get();
  _entries.push_back(std::move(e));
  _byName.emplace(name, raw);
  return true;
}

const Sprite* SpriteLibrary::Find(std::string_view name) const {
  auto it = _byName.find(name);
  return it == _byName.end() ? nullptr : &it->second->sprite;
}

SpriteLibrary::Entry* SpriteLibrary::EntryOf(const Sprite& s) const {
  if (s.index < 0 || (size_t)s.index >= _entries.size()) return nullptr;
  Entry* e = _entries[(size_t)s.index].get();
  // The address is compared as well as the index, so a copied Sprite, or one from another library,
  // is not mistaken for an entry.
  return &e->sprite == &s ? e : nullptr;
}

size_t SpriteLibrary::rasterBytes() const {
  size_t n = 0;
  for (const auto& e : _entries)
    for (const auto& px : e->pixels) n += px.capacity() * sizeof(uint32_t);
  return n;
}

std::array<int, Sprite::kLevels> SpriteLibrary::packedPerLevel() const {
  std::array<int, Sprite::kLevels> n{};
  for (const auto& e : _entries)
    for (int l = 0; l < Sprite::kLevels; ++l) n[(size_t)l] += e->state[(size_t)l] == State::Ready;
  return n;
}

std::vector<const Sprite*> SpriteLibrary::All() const {
  std::vector<const Sprite*> v;
  for (auto& e : _entries) v.push_back(&e->sprite);
  return v;
}

// Takes the first level with at least 90% of the wanted density, so a level of 90 serves a request
// for 100. Past the last level, the last one is used and is stretched.
int SpriteLibrary::LevelFor(float ppu) {
  for (int i = 0; i < Sprite::kLevels; ++i)
    if (Sprite::kLevelPpu[i] >= ppu * 0.9f) return i;
  return Sprite::kLevels - 1;
}

// Works from its arguments alone and touches no entry or page, which lets workers run it without
// the lock. On failure the result has ok unset.
SpriteLibrary::Raster SpriteLibrary::Rasterise(const std::string& svg, Vec2 size, int level) {
  Raster out;
  float svgW = size.x * 100.f, svgH = size.y * 100.f;
  float scale = Sprite::kLevelPpu[level] / 100.f;
  const float maxDim = 1024.f;
  // The longer side is capped at 1024 texels: a 512 x 256 picture at a scale of 4 would be 2048
  // wide, so the scale drops to 2.
  if (std::max(svgW, svgH) * scale > maxDim) scale = maxDim / std::max(svgW, svgH);
  int w = std::max(1, (int)std::lround(svgW * scale));
  // The width was rounded to whole texels, so the scale is taken back from it to keep ppu true. 33
  // units at 0.3 give 9.9, rounded to 10, and the scale becomes about 0.303.
  scale = w / svgW;
  SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), (int)svg.size());
  SDL_Surface* surf = rw ? IMG_LoadSizedSVG_RW(rw, w, 0) : nullptr;
  if (rw) SDL_RWclose(rw);
  if (!surf) return out;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(surf, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(surf);
  if (!argb) return out;
  auto& px = out.px;
  px.resize((size_t)argb->w * argb->h);
  SDL_LockSurface(argb);
  for (int y = 0; y < argb->h; ++y) {
    // The pitch is in bytes and may exceed the row's own width, hence the step through a byte
    // pointer.
    const uint32_t* row = (const uint32_t*)((const uint8_t*)argb->pixels + (size_t)y * argb->pitch);
    for (int x = 0; x < argb->w; ++x) px[(size_t)y * argb->w + x] = PremultiplyArgb(row[x]);
  }
  SDL_UnlockSurface(argb);
  SpriteRegion& r = out.region;
  r.opaque = std::all_of(px.begin(), px.end(), [](uint32_t c) { return (c >> 24) == 255; });
  r.w = argb->w;
  r.h = argb->h;
  r.level = level;
  r.ppu = scale * 100.f;
  FindOpaqueRect(px, r);
  SDL_FreeSurface(argb);
  out.ok = r.w > 0 && r.h > 0;
  return out;
}

void SpriteLibrary::Pack(Entry& e, int level, Raster& raster) {
  const size_t L = (size_t)level;
  if (!raster.ok) {
    Log::Error("art: " + e.sprite.file + ": rasterising failed");
    // Failed lasts until the art is replaced: Region and Request do not try the level again, so
    // the error is logged once and not every frame.
    e.state[L] = State::Failed;
    e.sprite.levels[L] = SpriteRegion{};
    return;
  }
  SpriteRegion r = raster.region;
  // Two border texels on each side add four to both dimensions.
  const int aw = r.w + 4, ah = r.h + 4;
  int x = 0, y = 0, page = -1;
  if (!_textures.Allocate(aw, ah, page, x, y)) {  // cannot happen: art is capped at 1024
    e.state[L] = State::Failed;
    return;
  }
  const int W = _textures.Page(page).width, H = _textures.Page(page).height;
  // The art with its edge texels repeated into the two-texel border: art that is opaque up to
  // its edge (tiles, backdrops) then joins its neighbours without seams, and transparent edges
  // stay transparent.
  std::vector<uint32_t> block((size_t)aw * ah);
  for (int j = -2; j < r.h + 2; ++j) {
    const uint32_t* src = raster.px.data() + (size_t)std::clamp(j, 0, r.h - 1) * r.w;
    uint32_t* dst = block.data() + (size_t)(j + 2) * aw + 2;
    std::copy(src, src + r.w, dst);
    dst[-2] = dst[-1] = src[0];
    dst[r.w] = dst[r.w + 1] = src[r.w - 1];
  }
  _textures.Write(page, x, y, aw, ah, std::move(block));
  r.page = page;
  r.x = x + 2;
  r.y = y + 2;
  // The texture coordinates take in one border texel on each side, and the second keeps bilinear
  // sampling off the neighbouring art. With x = 10 and w = 64 the block spans 10 to 78, the art
  // starts at 12, and u runs from 11 / W to 77 / W. The margin below is that one texel in world
  // units.
  r.u0 = (r.x - 1) / (float)W;
  r.v0 = (r.y - 1) / (float)H;
  r.u1 = (r.x + r.w + 1) / (float)W;
  r.v1 = (r.y + r.h + 1) / (float)H;
  r.margin = {1.f / r.ppu, 1.f / r.ppu};
  e.sprite.levels[L] = r;
  e.sprite.ppu[L] = r.ppu;
  e.state[L] = State::Ready;
}

// Returns the wanted level, another ready level while streaming, or an empty region. Callers must
// take size and density from the region itself, since it may not be the level they asked for.
const SpriteRegion& SpriteLibrary::Region(const Sprite& s, int level) {
  static const SpriteRegion kNone{};
  level = std::clamp(level, 0, Sprite::kLevels - 1);
  Entry* e = EntryOf(s);
  if (!e) return kNone;
  const size_t L = (size_t)level;
  if (e->state[L] == State::Ready) return e->sprite.levels[L];
  if (!_streaming) {
    if (e->state[L] == State::None) {
      Raster r = Rasterise(*e->svg, e->sprite.size, level);
      Pack(*e, level, r);
    }
    return e->state[L] == State::Ready ? e->sprite.levels[L] : kNone;
  }
  bool anyReady = false;
  for (State st : e->state) anyReady = anyReady || st == State::Ready;
  const double perMs = (double)SDL_GetPerformanceFrequency() / 1000.0;
  // A sprite with no level ready is rasterised at once, so that it does not start out invisible,
  // while this frame's budget lasts. The budget is tested beforehand, so the last picture may
  // overrun it; Update resets it.
  if (!anyReady && e->state[L] != State::Failed && (double)_firstDrawTicks < _firstDrawBudgetMs * perMs) {
    const uint64_t start = SDL_GetPerformanceCounter();
    Raster r = Rasterise(*e->svg, e->sprite.size, level);
    Pack(*e, level, r);  // a worker's copy of it, if one comes, is dropped
    e->urgent[L] = false;
    _firstDrawTicks += SDL_GetPerformanceCounter() - start;
    if (e->state[L] == State::Ready) return e->sprite.levels[L];
  }
  if (e->state[L] != State::Failed) Request(*e, level, true);
  // Meanwhile the nearest level that is ready, finer first.
  for (int d = 1; d < Sprite::kLevels; ++d) {
    // From level 1 the order is 2, 0, 3, as far as those levels exist.
    if (level + d < Sprite::kLevels && e->state[L + (size_t)d] == State::Ready) return e->sprite.levels[L + (size_t)d];
    if (level - d >= 0 && e->state[L - (size_t)d] == State::Ready) return e->sprite.levels[L - (size_t)d];
  }
  // Counts draws that show nothing because the texels are still to come. Failed levels are left
  // out, as waiting would not bring them.
  if (e->state[L] != State::Failed) ++_missing;
  return kNone;
}

// Gives the bare premultiplied texels, w * h without the packing border, rasterised on the calling
// thread whatever the streaming mode. The pointer holds until the art is replaced; a failure gives
// nullptr and is tried again on the next call.
const std::vector<uint32_t>* SpriteLibrary::Pixels(const Sprite& s, int level) {
  Entry* e = EntryOf(s);
  if (!e) return nullptr;
  level = std::clamp(level, 0, Sprite::kLevels - 1);
  auto& px = e->pixels[(size_t)level];
  // Kept from here on: only the few sprites that effects vary ask for theirs.
  if (px.empty()) {
    Raster r = Rasterise(*e->svg, e->sprite.size, level);
    if (r.ok) px = std::move(r.px);
  }
  return px.empty() ? nullptr : &px;
}

// ------------------------------------------------------------------ streaming

void SpriteLibrary::SetStreaming(bool on) {
  if (on == _streaming) return;
  // Must run before the flag changes, because Finish and Update do no packing once streaming is
  // off. A level left at Queued would then never be drawn, as Region rasterises in place from None
  // alone.
  Finish();
  StopWorkers();
  _streaming = on;
  if (on) StartWorkers();
}

void SpriteLibrary::StartWorkers() {
#if !defined(__EMSCRIPTEN__)  // the browser build has no threads: Update rasterises in place
  const unsigned n = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  _stop = false;
  for (unsigned i = 0; i < n; ++i) _workers.emplace_back([this] { WorkerLoop(); });
#endif
}

void SpriteLibrary::StopWorkers() {
  {
    std::lock_guard<std::mutex> lk(_mutex);
    // Set under the lock so that a worker between testing the condition and falling asleep cannot
    // miss it. The lock is released before the joins, since a worker needs it to hand in its last
    // job.
    _stop = true;
  }
  _wake.notify_all();
  for (std::thread& t : _workers) t.join();
  _workers.clear();
  std::lock_guard<std::mutex> lk(_mutex);
  _stop = false;
}

void SpriteLibrary::Request(Entry& e, int level, bool front) {
  const size_t L = (size_t)level;
  if (e.state[L] == State::Ready || e.state[L] == State::Failed) return;
  // A level is queued at most twice: once by the prefetch and once at the front when a draw needs
  // it.
  if (e.state[L] == State::Queued && (!front || e.urgent[L])) return;
  // A sprite waiting behind the prefetch is asked for again at the front; the first taken wins.
  e.state[L] = State::Queued;
  e.urgent[L] = e.urgent[L] || front;
  {
    std::lock_guard<std::mutex> lk(_mutex);
    (front ? _urgent : _background).push_back(Job{&e, level, e.generation, e.svg, e.sprite.size, {}});
  }
  _wake.notify_one();
}

void SpriteLibrary::Prefetch(int level) {
  if (!_streaming) return;
  level = std::clamp(level, 0, Sprite::kLevels - 1);
  for (auto& e : _entries) Request(*e, level, false);
}

// The caller must hold _mutex. Jobs that are out of date or already taken are discarded on the way
// to the first one worth doing.
bool SpriteLibrary::TakeJob(Job& job) {
  for (;;) {
    std::deque<Job>& q = !_urgent.empty() ? _urgent : _background;
    if (q.empty()) return false;
    job = std::move(q.front());
    q.pop_front();
    if (job.generation != job.e->generation) continue;  // the art was replaced since
    bool& taken = job.e->taken[(size_t)job.level];    // stays set: a level is done once
    if (taken) continue;
    taken = true;
    // Raised under the same lock as the removal from the queue, so Finish cannot find the queues
    // empty while a job is in hand but uncounted.
    ++_busy;
    return true;
  }
}

void SpriteLibrary::WorkerLoop() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lk(_mutex);
      _wake.wait(lk, [&] { return _stop || !_urgent.empty() || !_background.empty(); });
      if (_stop) return;
      if (!TakeJob(job)) continue;
    }
    // Done without the lock, as it is the slow part. The job carries its own reference to the SVG
    // text, so replacing the art meanwhile does not pull it away.
    job.raster = Rasterise(*job.svg, job.size, job.level);
    {
      std::lock_guard<std::mutex> lk(_mutex);
      _done.push_back(std::move(job));
      --_busy;
    }
    _settled.notify_all();
  }
}

void SpriteLibrary::RunHere(size_t maxJobs, double budgetMs) {
  const uint64_t start = SDL_GetPerformanceCounter();
  const double perMs = (double)SDL_GetPerformanceFrequency() / 1000.0;
  for (size_t n = 0; n < maxJobs; ++n) {
    Job job;
    {
      std::lock_guard<std::mutex> lk(_mutex);
      if (!TakeJob(job)) return;
    }
    job.raster = Rasterise(*job.svg, job.size, job.level);
    {
      std::lock_guard<std::mutex> lk(_mutex);
      _done.push_back(std::move(job));
      --_busy;
    }
    // Checked after the job, so each call completes at least one waiting picture however small the
    // budget.
    if ((double)(SDL_GetPerformanceCounter() - start) / perMs >= budgetMs) return;
  }
}

void SpriteLibrary::Update() {
  // Both counters cover one frame and are reset even when streaming is off.
  _missing = 0;
  _firstDrawTicks = 0;
  if (!_streaming) return;
  if (_workers.empty()) RunHere(SIZE_MAX, 4.0);
  // Packing is a copy and the upload that follows it is another: a slice of texels per frame.
  constexpr size_t kTexelsPerFrame = size_t(1) << 20;
  size_t texels = 0;
  // The limit is tested before each job, so the last may pass it: at 1,000,000 texels one more
  // picture is still packed.
  while (texels < kTexelsPerFrame) {
    Job job;
    {
      std::lock_guard<std::mutex> lk(_mutex);
      if (_done.empty()) break;
      job = std::move(_done.front());
      _done.pop_front();
    }
    Entry& e = *job.e;
    const size_t L = (size_t)job.level;
    // The state check also drops a copy of a level that Region rasterised itself in the meantime.
    if (job.generation != e.generation || e.state[L] != State::Queued) continue;  // replaced since
    texels += job.raster.px.size();
    e.urgent[L] = false;
    Pack(e, job.level, job.raster);
  }
}

// Goes round more than once because Update packs one frame's share of texels per call. Without
// workers the jobs are run here first, with a budget too large to matter.
void SpriteLibrary::Finish() {
  if (!_streaming) return;
  for (;;) {
    if (_workers.empty()) RunHere(SIZE_MAX, 1e300);
    {
      std::unique_lock<std::mutex> lk(_mutex);
      _settled.wait(lk, [&] { return _busy == 0 && _urgent.empty() && _background.empty(); });
      if (_done.empty()) return;
    }
    Update();
  }
}

}  // namespace engine
