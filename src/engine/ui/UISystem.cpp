#include <algorithm>
#include <cmath>

#include "engine/automation/Automation.h"
#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UI.h"

namespace engine {
namespace {

constexpr float kCanvasW = 1920, kCanvasH = 1080;
constexpr int kOverlayKey = 100;

Rect Intersect(const Rect& a, const Rect& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

bool HasCanvasAbove(const Canvas* c) {
  for (GameObject* g = c->gameObject()->parentObject(); g; g = g->parentObject())
    if (Canvas* pc = g->GetComponent<Canvas>(); pc && pc->enabled()) return true;
  return false;
}

// The object's path ends with path, segment by segment ("Home/Play" matches "UI/Home/Play").
bool PathEndsWith(const GameObject* go, std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  if (path.empty()) return false;
  const GameObject* g = go;
  while (!path.empty()) {
    size_t slash = path.rfind('/');
    std::string_view seg = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (!g || g->name != seg) return false;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
    g = g->parentObject();
  }
  return true;
}

// The system is part of every frame from the start, so that the first canvas never has to add it
// while the engine walks its systems. The automation hooks are set by Install (the first canvas
// calls it): the hook slots may not exist yet while static objects are being built.
const bool g_added = [] {
  Engine::Get().AddSystem(&UISystem::Get());
  return true;
}();

}  // namespace

UISystem::UISystem() {
  // Room for a busy screen: a widget shown mid-play rebuilds the tree without growing it.
  _nodes.reserve(1024);
  _cache.reserve(1024);
  _own.reserve(2048);
  _canvases.reserve(32);
  _sorted.reserve(32);
  _sortScratch.reserve(32);
  _scratch.reserve(16);  // a filled image's outline (a radial fill has at most 8 corners)
}

UISystem& UISystem::Get() {
  static UISystem s;
  return s;
}

void UISystem::Install() {
  UISystem& s = Get();
  Engine::Get().AddSystem(&s);
  Automation::SetTapResolver([](std::string_view path) { return UISystem::Get().TapPoint(path); });
  Automation::SetJoystickDriver([](bool active, float h) { Joystick::Drive(active, h); });
  Automation::SetShownProbe([](std::string_view path) { return UISystem::Get().IsShowing(path); });
  s._hooked = true;
}

void UISystem::OnShutdown() {
  _hooked = false;
  _attached = nullptr;
  _overlayId = 0;
  for (auto& p : _pointers) p = PointerState{};
}

// ------------------------------------------------------------------ registration

void UISystem::RegisterCanvas(Canvas* c) {
  if (c->_seq == 0) c->_seq = ++_canvasSeq;
  for (auto& r : _canvases)
    if (r.get() == c) return;
  _canvases.push_back(c->ref<Canvas>());
  _rebuild = true;
  if (!c->_warmed) _warmPending = true;
}

void UISystem::UnregisterCanvas(Canvas* c) {
  for (auto& r : _canvases)
    if (r.get() == c) r.reset();
  _rebuild = true;
}

void UISystem::RegisterTick(UIBehaviour* b) {
  if (b->_tickSlot >= 0 && (size_t)b->_tickSlot < _ticks.size() && _ticks[(size_t)b->_tickSlot].get() == b) return;
  b->_tickSlot = (int)_ticks.size();
  _ticks.push_back(b->ref<UIBehaviour>());
}

void UISystem::UnregisterTick(UIBehaviour* b) {
  if (b->_tickSlot >= 0 && (size_t)b->_tickSlot < _ticks.size() && _ticks[(size_t)b->_tickSlot].get() == b)
    _ticks[(size_t)b->_tickSlot].reset();
  b->_tickSlot = -1;
}

// ------------------------------------------------------------------ layout
//
// The layout is kept between frames. Layout() first checks whether the tree it was built from is
// still there: the same top canvases in the same order, on every laid-out object the same active
// children in the same order and the same UI components, each still enabled or disabled as it
// was (and no UI component made or freed since). If so, it only compares each object's layout
// inputs (its UIRect's fields, its scale, its CanvasGroup, a pressed widget's scale, the raycast
// flags of its graphics) with those it was laid out from, and recomputes an object, and what is
// below it, only where one differs. Objects kept over the world (WorldAnchor) follow the camera
// and are recomputed every time. Anything else rebuilds the whole tree.

void UISystem::Layout() {
  if (!_rebuild && _lifeSeen == UIBehaviour::s_life && SameCanvases()) {
    const ParentFrame root = RootFrame();
    bool same = true;
    for (size_t i = 0; same && i < _nodes.size(); i = (size_t)_nodes[i].end) same = Refresh((int)i, false, root, true);
    if (same) {
      _layoutDirty = false;
      return;
    }
  }
  Rebuild();
}

UISystem::ParentFrame UISystem::RootFrame() { return {{0, 0, kCanvasW, kCanvasH}, {1, 1}, {0, 0}, {}, false, 1.f, true, true}; }

// The canvases that are laid out as screens, in draw order, into out.
void UISystem::CollectCanvases(std::vector<Canvas*>& out) {
  out.clear();
  for (auto& r : _canvases) {
    Canvas* c = r.get();
    if (c && c->isActiveAndEnabled() && !HasCanvasAbove(c)) out.push_back(c);
  }
  // Insertion sort: stable, no allocation, few canvases.
  for (size_t i = 1; i < out.size(); ++i) {
    Canvas* c = out[i];
    size_t j = i;
    while (j > 0 && (out[j - 1]->sortingOrder > c->sortingOrder ||
                     (out[j - 1]->sortingOrder == c->sortingOrder && out[j - 1]->_seq > c->_seq))) {
      out[j] = out[j - 1];
      --j;
    }
    out[j] = c;
  }
}

bool UISystem::SameCanvases() {
  CollectCanvases(_sortScratch);
  return _sortScratch == _sorted;
}

void UISystem::Rebuild() {
  if (++_stamp == 0) ++_stamp;
  _nodes.clear();
  _cache.clear();
  _own.clear();
  _canvases.erase(std::remove_if(_canvases.begin(), _canvases.end(), [](const Ref<Canvas>& r) { return !r; }),
                  _canvases.end());
  CollectCanvases(_sorted);
  const ParentFrame root = RootFrame();
  for (Canvas* c : _sorted) AddNode(c->gameObject(), -1, root, true);
  _lifeSeen = UIBehaviour::s_life;
  _rebuild = false;
  _layoutDirty = false;
}

// Reads the current layout inputs of a node from the components it was built with.
void UISystem::ReadInputs(int idx, NodeInputs& in) const {
  const NodeCache& c = _cache[(size_t)idx];
  in = NodeInputs{};
  if (c.rt) {
    in.anchorMin = c.rt->anchorMin;
    in.anchorMax = c.rt->anchorMax;
    in.pivot = c.rt->pivot;
    in.anchoredPosition = c.rt->anchoredPosition;
    in.sizeDelta = c.rt->sizeDelta;
  }
  const Vec3 ls = _nodes[(size_t)idx].go->transform.localScale();
  in.scale = {ls.x, ls.y};
  if (c.group) {
    in.alpha = c.group->alpha;
    in.groupInteractable = c.group->interactable;
    in.groupBlocks = c.group->blocksRaycasts;
  }
  in.visual = c.visualFrom ? c.visualFrom->visualScale() : 1.f;
  for (uint32_t i = 0; i < c.ownCount; ++i) {
    const OwnEntry& e = _own[c.ownBegin + i];
    if (e.enabled && e.b->_kind == UIBehaviour::kGraphic && static_cast<const Graphic*>(e.b)->raycastTarget)
      in.rayGraphic = true;
  }
}

// The node's inputs are those it was computed from (rayGraphic as found by the caller). Exact
// comparison: any change, however small, is laid out (NaN always is).
bool UISystem::SameInputs(int idx, bool rayGraphic) const {
  const NodeCache& c = _cache[(size_t)idx];
  const NodeInputs& o = c.in;
  if (rayGraphic != o.rayGraphic) return false;
  if (const UIRect* rt = c.rt) {
    if (!(rt->anchoredPosition == o.anchoredPosition && rt->sizeDelta == o.sizeDelta && rt->anchorMin == o.anchorMin &&
          rt->anchorMax == o.anchorMax && rt->pivot == o.pivot))
      return false;
  }
  const Vec3 ls = _nodes[(size_t)idx].go->transform.localScale();
  if (!(ls.x == o.scale.x && ls.y == o.scale.y)) return false;
  if (const CanvasGroup* g = c.group) {
    if (!(g->alpha == o.alpha && g->interactable == o.groupInteractable && g->blocksRaycasts == o.groupBlocks))
      return false;
  }
  if (c.visualFrom && !(c.visualFrom->visualScale() == o.visual)) return false;
  return true;
}

bool UISystem::Refresh(int idx, bool parentChanged, const ParentFrame& pf, bool isRoot) {
  GameObject* go = _nodes[(size_t)idx].go;
  NodeCache& c = _cache[(size_t)idx];
  // The node's components: none added or removed, none destroyed, none switched on or off.
  if (go->componentCount() != c.componentCount) return false;
  bool ray = false;
  for (uint32_t i = 0; i < c.ownCount; ++i) {
    const OwnEntry& e = _own[c.ownBegin + i];
    const UIBehaviour* b = e.b;
    if (b->IsDestroyed() || b->enabled() != e.enabled) return false;
    if (e.enabled && b->_kind == UIBehaviour::kGraphic && static_cast<const Graphic*>(b)->raycastTarget) ray = true;
  }
  const bool changed = parentChanged || c.anchor || !SameInputs(idx, ray);
  if (changed) {
    ReadInputs(idx, c.in);
    Compute(idx, pf, isRoot);
  }
  const UINode& n = _nodes[(size_t)idx];
  const ParentFrame child{n.local, n.scale, n.offset, n.clip, n.clipped, n.alpha, n.interactable, n.blocksRaycasts};
  // The same children, in the same order.
  int k = idx + 1;
  const int end = n.end;
  for (size_t i = 0; i < go->childCount(); ++i) {
    GameObject* ch = go->childAt(i);
    if (!ch->activeSelf() || ch->IsDestroyed() || ch->IsDestroyPending()) continue;
    if (k >= end || _nodes[(size_t)k].go != ch) return false;
    if (!Refresh(k, changed, child, false)) return false;
    k = _nodes[(size_t)k].end;
  }
  return k == end;
}

void UISystem::AddNode(GameObject* go, int parent, const ParentFrame& pf, bool isRoot) {
  const int idx = (int)_nodes.size();
  _nodes.emplace_back();
  _cache.emplace_back();
  NodeCache& c = _cache.back();
  UINode& n = _nodes.back();
  n.go = go;
  n.parent = parent;
  c.componentCount = (uint32_t)go->componentCount();
  c.ownBegin = (uint32_t)_own.size();
  bool mask = false;
  UIBehaviour *press = nullptr, *drag = nullptr;
  Graphic* graphic = nullptr;
  for (size_t i = 0; i < go->componentCount(); ++i) {
    auto* ub = dynamic_cast<UIBehaviour*>(go->componentAt(i));
    if (!ub || ub->IsDestroyed()) continue;
    _own.push_back({ub, ub->enabled()});
    ub->_stamp = _stamp;
    ub->_node = idx;
    const uint8_t kind = ub->_kind;
    if (kind == UIBehaviour::kRect) {
      if (!c.rt) c.rt = static_cast<UIRect*>(ub);  // layout data counts even when switched off
      continue;
    }
    if (!ub->enabled()) continue;
    switch (kind) {
      case UIBehaviour::kGraphic:
        if (!graphic) graphic = static_cast<Graphic*>(ub);
        break;
      case UIBehaviour::kGroup:
        if (!c.group) c.group = static_cast<CanvasGroup*>(ub);
        break;
      case UIBehaviour::kMask: mask = true; break;
      case UIBehaviour::kAnchor:
        if (!c.anchor) c.anchor = static_cast<WorldAnchor*>(ub);
        break;
      case UIBehaviour::kSelectable:
        if (!press) c.visualFrom = static_cast<Selectable*>(ub);
        break;
      default: break;
    }
    if (!press && ub->IsPressTarget()) press = ub;
    if (!drag && ub->IsDragTarget()) drag = ub;
  }
  c.ownCount = (uint32_t)_own.size() - c.ownBegin;
  if (isRoot) {  // a screen's root fills the canvas whatever its own layout says
    c.rt = nullptr;
    c.visualFrom = nullptr;
    c.anchor = nullptr;
  }
  c.mask = mask;
  n.graphic = graphic;
  n.pressTarget = press;
  n.dragTarget = drag;
  ReadInputs(idx, c.in);
  Compute(idx, pf, isRoot);

  const UINode& laid = _nodes[(size_t)idx];
  const ParentFrame child{laid.local, laid.scale, laid.offset, laid.clip, laid.clipped, laid.alpha, laid.interactable,
                          laid.blocksRaycasts};
  for (size_t i = 0; i < go->childCount(); ++i) {
    GameObject* ch = go->childAt(i);
    if (ch->activeSelf() && !ch->IsDestroyed() && !ch->IsDestroyPending()) AddNode(ch, idx, child, false);
  }
  _nodes[(size_t)idx].end = (int)_nodes.size();
}

// The node's rectangles and inherited state from its inputs (c.in) and its parent's frame.
void UISystem::Compute(int idx, const ParentFrame& pf, bool isRoot) {
  UINode& n = _nodes[(size_t)idx];
  const NodeCache& c = _cache[(size_t)idx];
  const NodeInputs& in = c.in;
  GameObject* go = n.go;
  Rect R = pf.local;
  Vec2 P{R.x + R.width * 0.5f, R.y + R.height * 0.5f};
  if (!isRoot && c.rt) {
    R = c.rt->Compute(pf.local);
    P = {R.x + in.pivot.x * R.width, R.y + in.pivot.y * R.height};
    c.rt->_layoutAnchoredPos = in.anchoredPosition;
  }
  if (!isRoot && c.anchor) {
    Vec2 want;
    if (c.anchor->CanvasPoint(go->transform.position(), want)) {
      want += c.anchor->offset;
      Vec2 at{pf.scale.x * P.x + pf.offset.x, pf.scale.y * P.y + pf.offset.y};
      Vec2 d{(want.x - at.x) / (std::fabs(pf.scale.x) > 1e-6f ? pf.scale.x : 1.f),
             (want.y - at.y) / (std::fabs(pf.scale.y) > 1e-6f ? pf.scale.y : 1.f)};
      R.x += d.x;
      R.y += d.y;
      P += d;
    }
  }
  const Vec2 s = isRoot ? Vec2{1, 1} : in.scale;
  const float v = isRoot ? 1.f : in.visual;
  // Own frame -> canvas: the object's scale about its pivot P, then a widget's press look about
  // the rectangle's centre C: q -> parent(P + s * (C + v * (q - C) - P)).
  const Vec2 C{R.x + R.width * 0.5f, R.y + R.height * 0.5f};
  Vec2 scale{pf.scale.x * s.x * v, pf.scale.y * s.y * v};
  Vec2 offset{pf.scale.x * (P.x - s.x * P.x + s.x * (1 - v) * C.x) + pf.offset.x,
              pf.scale.y * (P.y - s.y * P.y + s.y * (1 - v) * C.y) + pf.offset.y};
  float x0 = R.x * scale.x + offset.x, x1 = (R.x + R.width) * scale.x + offset.x;
  float y0 = R.y * scale.y + offset.y, y1 = (R.y + R.height) * scale.y + offset.y;
  Rect canvasRect{std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0)};

  n.rect = canvasRect;
  n.local = R;
  n.scale = scale;
  n.offset = offset;
  n.alpha = pf.alpha * (c.group ? Mathf::Clamp01(in.alpha) : 1.f);
  n.interactable = pf.interactable && (!c.group || in.groupInteractable);
  n.blocksRaycasts = pf.blocksRaycasts && (!c.group || in.groupBlocks);
  n.clip = pf.clip;
  n.clipped = pf.clipped;
  if (c.mask) {
    n.clip = pf.clipped ? Intersect(pf.clip, canvasRect) : canvasRect;
    n.clipped = true;
  }
  n.raycastGraphic = in.rayGraphic;
  for (uint32_t i = 0; i < c.ownCount; ++i) {
    UIBehaviour* b = _own[c.ownBegin + i].b;
    b->_rect = canvasRect;
    b->_parentScale = pf.scale;
  }
}

// ------------------------------------------------------------------ hit testing

int UISystem::HitNode(Vec2 p) const {
  for (int i = (int)_nodes.size() - 1; i >= 0; --i) {
    const UINode& n = _nodes[(size_t)i];
    if (!n.raycastGraphic || !n.blocksRaycasts) continue;
    if (n.clipped && !n.clip.Contains(p)) continue;
    if (!n.rect.Contains(p)) continue;
    return i;
  }
  return -1;
}

UIBehaviour* UISystem::PressTargetAt(Vec2 p) const {
  int i = HitNode(p);
  for (int k = i; k >= 0; k = _nodes[(size_t)k].parent) {
    const UINode& n = _nodes[(size_t)k];
    if (n.pressTarget) return n.interactable && n.pressTarget->CanPress() ? n.pressTarget : nullptr;
  }
  return nullptr;
}

bool UISystem::IsPointerOverUI() const {
  for (const PointerState& s : _pointers)
    if (s.id >= 0 && s.down && HitNode(s.lastPos) >= 0) return true;
  return HitNode(Input::pointerPosition()) >= 0;
}

std::optional<Vec2> UISystem::TapPoint(std::string_view path) {
  Layout();
  const Rect canvas{0, 0, kCanvasW, kCanvasH};
  for (int i = (int)_nodes.size() - 1; i >= 0; --i) {
    const UINode& n = _nodes[(size_t)i];
    UIBehaviour* t = n.pressTarget;
    if (!t || !n.interactable || !t->CanPress() || !PathEndsWith(n.go, path)) continue;
    Rect area = Intersect(n.rect, canvas);
    if (n.clipped) area = Intersect(area, n.clip);
    if (area.width <= 0 || area.height <= 0) continue;
    // The centre first; when something covers it, a grid over the visible part.
    Vec2 centre{area.x + area.width * 0.5f, area.y + area.height * 0.5f};
    if (PressTargetAt(centre) == t) return centre;
    constexpr int kGrid = 7;
    for (int gy = 0; gy < kGrid; ++gy)
      for (int gx = 0; gx < kGrid; ++gx) {
        Vec2 q{area.x + area.width * (gx + 0.5f) / kGrid, area.y + area.height * (gy + 0.5f) / kGrid};
        if (PressTargetAt(q) == t) return q;
      }
  }
  return std::nullopt;
}

bool UISystem::IsShowing(std::string_view path) {
  Layout();
  const Rect canvas{0, 0, kCanvasW, kCanvasH};
  for (const UINode& n : _nodes) {
    if (!n.pressTarget || n.alpha <= 0 || !PathEndsWith(n.go, path)) continue;
    Rect area = Intersect(n.rect, canvas);
    if (n.clipped) area = Intersect(area, n.clip);
    if (area.width > 0 && area.height > 0) return true;
  }
  return false;
}

// ------------------------------------------------------------------ frame

void UISystem::AttachRenderer() {
  RenderSystem* rs = RenderSystem::Current();
  if (rs == _attached) return;
  _attached = rs;
  _overlayId = 0;
  if (!rs) return;
  if (Renderer* r = rs->renderer()) LoadArt(*r);
  _overlayId = rs->AddOverlay(kOverlayKey, [](Renderer& r) { UISystem::Get().Draw(r); });
}

void UISystem::OnFrameBegin() {
  if (!_hooked) Install();
  AttachRenderer();
  Layout();
  ProcessPointers();
  TickWidgets(Time::unscaledDeltaTime);
}

UISystem::PointerState* UISystem::StateFor(int id, bool create) {
  for (auto& s : _pointers)
    if (s.id == id) return &s;
  if (!create) return nullptr;
  for (auto& s : _pointers)
    if (s.id < 0) {
      s = PointerState{};
      s.id = id;
      return &s;
    }
  return nullptr;  // more fingers than slots: ignored
}

void UISystem::ProcessPointers() {
  _consumedMask = 0;
  const std::vector<PointerEvent>& events = Input::pointerEvents();
  for (size_t i = 0; i < events.size(); ++i) {
    const PointerEvent e = events[i];
    if (_layoutDirty) Layout();
    UIBehaviour::Pointer ptr;
    ptr.id = e.id;
    ptr.position = e.position;
    switch (e.type) {
      case PointerEvent::Type::Down: {
        PointerState* st = StateFor(e.id, true);
        if (!st) break;
        if (st->down) {  // a press without its release: drop the old one
          if (UIBehaviour* b = st->press.get()) b->OnPointerCancel();
          if (UIBehaviour* d = st->drag.get(); d && st->dragging) d->OnEndDrag(ptr);
        }
        *st = PointerState{};
        st->id = e.id;
        st->down = true;
        st->pressPos = st->lastPos = e.position;
        int hit = HitNode(e.position);
        st->onUI = hit >= 0;
        if (st->onUI) _consumedMask |= uint64_t(1) << ((unsigned)e.id & 63u);
        bool pressFound = false;
        for (int k = hit; k >= 0; k = _nodes[(size_t)k].parent) {
          const UINode& n = _nodes[(size_t)k];
          if (!pressFound && n.pressTarget) {
            pressFound = true;
            if (n.interactable && n.pressTarget->CanPress()) st->press = n.pressTarget->ref<UIBehaviour>();
          }
          if (!st->drag && n.dragTarget) st->drag = n.dragTarget->ref<UIBehaviour>();
        }
        ptr.pressPosition = e.position;
        ptr.over = true;
        if (UIBehaviour* b = st->press.get()) {
          b->OnPointerDown(ptr);
          _layoutDirty = true;
        }
        break;
      }
      case PointerEvent::Type::Move: {
        PointerState* st = StateFor(e.id, false);
        if (!st || !st->down) break;  // hovering does nothing
        if (st->onUI) _consumedMask |= uint64_t(1) << ((unsigned)e.id & 63u);
        st->lastPos = e.position;
        ptr.pressPosition = st->pressPos;
        UIBehaviour* press = st->press.get();
        UIBehaviour* drag = st->drag.get();
        if (press && !press->isActiveAndEnabled()) press = nullptr;
        if (drag && !drag->isActiveAndEnabled()) drag = nullptr;
        if (st->dragging) {
          if (drag) drag->OnDrag(ptr);
          _layoutDirty = true;
          break;
        }
        if (press && press->KeepsDrag()) {
          ptr.over = PressTargetAt(e.position) == press;
          press->OnPointerMove(ptr);
          _layoutDirty = true;
          break;
        }
        Vec2 d = e.position - st->pressPos;
        if (drag && d.magnitude() >= dragThreshold) {
          if (press) press->OnPointerCancel();
          st->press.reset();
          st->dragging = true;
          UIBehaviour::Pointer start = ptr;
          start.position = st->pressPos;
          drag->OnBeginDrag(start);
          drag->OnDrag(ptr);
          _layoutDirty = true;
          break;
        }
        if (press) {
          ptr.over = PressTargetAt(e.position) == press;
          press->OnPointerMove(ptr);
        }
        break;
      }
      case PointerEvent::Type::Up: {
        PointerState* st = StateFor(e.id, false);
        if (!st || !st->down) break;
        if (st->onUI) _consumedMask |= uint64_t(1) << ((unsigned)e.id & 63u);
        ptr.pressPosition = st->pressPos;
        Ref<UIBehaviour> press = st->press, drag = st->drag;
        bool dragging = st->dragging;
        *st = PointerState{};  // free the slot before any callback runs
        if (dragging) {
          if (UIBehaviour* d = drag.get(); d && d->isActiveAndEnabled()) d->OnEndDrag(ptr);
        } else if (UIBehaviour* b = press.get(); b && b->isActiveAndEnabled()) {
          bool over = PressTargetAt(e.position) == b;
          ptr.over = over;
          b->OnPointerUp(ptr, over && b->CanPress());
        }
        _layoutDirty = true;
        break;
      }
    }
  }
}

void UISystem::TickWidgets(float dt) {
  bool holes = false;
  for (size_t i = 0; i < _ticks.size(); ++i) {
    UIBehaviour* b = _ticks[i].get();
    if (!b) {
      holes = true;
      continue;
    }
    if (b->isActiveAndEnabled()) b->Tick(dt);
  }
  if (!holes) return;
  size_t w = 0;
  for (size_t i = 0; i < _ticks.size(); ++i) {
    if (UIBehaviour* b = _ticks[i].get()) {
      b->_tickSlot = (int)w;
      if (w != i) _ticks[w] = std::move(_ticks[i]);
      ++w;
    }
  }
  _ticks.resize(w);
}

}  // namespace engine
