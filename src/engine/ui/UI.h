#pragma once
// The UI system: lays out every active canvas each frame, turns Input's pointer events into
// presses, clicks and drags on the widgets (before the game's Update), animates the widgets on
// real time, and draws the canvases after the world cameras. It also serves the automation
// script: `tap PATH` finds a widget's centre here and `joystick` holds the on-screen stick.
//
// Game code asks UI::ConsumedThisFrame() / UI::IsPointerOverUI() to ignore world taps that
// landed on the UI.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/ui/Widgets.h"

namespace engine {

class Renderer;
class RenderSystem;

// One laid-out object of the last layout, in draw order.
struct UINode {
  GameObject* go = nullptr;
  int parent = -1;
  int end = 0;      // one past the last descendant
  Rect rect;        // canvas rectangle (after scale)
  Rect local;       // layout rectangle in the object's own frame
  Vec2 scale{1, 1}; // local -> canvas: canvas = local * scale + offset
  Vec2 offset{0, 0};
  Rect clip;
  bool clipped = false;
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool raycastGraphic = false;       // has an enabled raycast-target graphic
  Graphic* graphic = nullptr;        // the first enabled graphic (one per object is drawn)
  UIBehaviour* pressTarget = nullptr;  // first press target on the object
  UIBehaviour* dragTarget = nullptr;
};

struct UIDrawContext {
  Renderer& renderer;
  // Current canvas clip (canvas pixels) as set on the renderer.
  Rect clip;
  bool clipped = false;
  std::vector<Vec2>& scratch;
  void SetClip(bool on, const Rect& r);
};

class UISystem : public EngineSystem {
 public:
  static UISystem& Get();
  // Adds the system to the engine and registers the automation hooks (idempotent).
  static void Install();

  void OnFrameBegin() override;
  void OnShutdown() override;
  // After the automation runner (order 1000) in the input phase, so a scripted tap is seen in
  // the frame it is pushed.
  int order() const override { return 1100; }

  // Brings every rectangle up to date now. The layout is kept from the last call: only objects
  // whose layout inputs changed (and what is below them) are recomputed; a change of the tree
  // itself (activation, children, UI components, canvases) rebuilds it.
  void Layout();
  // Makes the next Layout() rebuild the whole tree.
  void InvalidateLayout() { _rebuild = true; }
  const std::vector<UINode>& nodes() const { return _nodes; }
  // Draws every canvas (the render system's overlay calls this after the cameras).
  void Draw(Renderer& r);
  // Adds the widget art (content/ui/art) to a renderer's sprites when it lacks it. Call it
  // outside a frame (the system does so when it attaches to a render system).
  static void LoadArt(Renderer& r);

  // Topmost node with a raycast-target graphic under p (-1 when none).
  int HitNode(Vec2 p) const;
  // The widget that would take a press at p: the nearest press target at or above the hit
  // node, if it can be pressed (nullptr otherwise).
  UIBehaviour* PressTargetAt(Vec2 p) const;
  // Canvas point where a tap reaches the first (topmost) active, interactable button or switch
  // whose object path ends with path ("Play", "Home/Play"), or nullopt.
  std::optional<Vec2> TapPoint(std::string_view path);
  // Whether a button or switch whose object path ends with path is on screen (active, visible,
  // inside the canvas), whether or not it can take a press yet.
  bool IsShowing(std::string_view path);

  bool IsPointerOverUI() const;
  bool IsPointerOverUI(Vec2 p) const { return HitNode(p) >= 0; }
  bool ConsumedThisFrame() const { return _consumedMask != 0; }
  // The same for one pointer (0 the mouse, 1.. touch fingers).
  bool ConsumedThisFrame(int pointerId) const { return (_consumedMask >> ((unsigned)pointerId & 63u)) & 1u; }

  // Press distance (canvas pixels) after which a press inside a scroll view becomes a drag.
  float dragThreshold = 10;

 private:
  friend class UIBehaviour;
  friend class Canvas;
  UISystem();
  struct ParentFrame {
    Rect local;
    Vec2 scale, offset;
    Rect clip;
    bool clipped;
    float alpha;
    bool interactable, blocksRaycasts;
  };
  // What a node's values depend on besides its parent, as read at its last computation.
  struct NodeInputs {
    Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    Vec2 scale{1, 1};
    float alpha = 1;
    bool groupInteractable = true, groupBlocks = true;
    float visual = 1;
    bool rayGraphic = false;
  };
  // Per node, beside UINode: the components the node was built from and its inputs.
  struct NodeCache {
    UIRect* rt = nullptr;
    CanvasGroup* group = nullptr;
    WorldAnchor* anchor = nullptr;
    Selectable* visualFrom = nullptr;  // the widget whose press look scales the object
    bool mask = false;
    uint32_t componentCount = 0;
    uint32_t ownBegin = 0, ownCount = 0;  // the object's UI components in _own
    NodeInputs in;
  };
  struct OwnEntry {
    UIBehaviour* b;
    bool enabled;
  };
  static ParentFrame RootFrame();
  void CollectCanvases(std::vector<Canvas*>& out);
  bool SameCanvases();
  void Rebuild();
  bool Refresh(int idx, bool parentChanged, const ParentFrame& pf, bool isRoot);
  void ReadInputs(int idx, NodeInputs& in) const;
  bool SameInputs(int idx, bool rayGraphic) const;
  void Compute(int idx, const ParentFrame& pf, bool isRoot);
  void AddNode(GameObject* go, int parent, const ParentFrame& pf, bool isRoot);
  void AttachRenderer();
  void ProcessPointers();
  void TickWidgets(float dt);
  void RegisterCanvas(Canvas* c);
  void UnregisterCanvas(Canvas* c);
  void RegisterTick(UIBehaviour* b);
  void UnregisterTick(UIBehaviour* b);

  struct PointerState {
    int id = -1;
    bool down = false;
    bool onUI = false;
    bool dragging = false;
    Ref<UIBehaviour> press;
    Ref<UIBehaviour> drag;
    Vec2 pressPos, lastPos;
  };
  PointerState* StateFor(int id, bool create);

  std::vector<UINode> _nodes;
  std::vector<NodeCache> _cache;  // parallel to _nodes
  std::vector<OwnEntry> _own;
  std::vector<Ref<Canvas>> _canvases;
  bool _warmPending = false;  // a canvas whose texts were not warmed yet
  std::vector<Canvas*> _sorted, _sortScratch;
  uint64_t _lifeSeen = 0;  // UIBehaviour::s_life at the last rebuild
  std::vector<Ref<UIBehaviour>> _ticks;
  std::array<PointerState, 16> _pointers{};
  std::vector<Vec2> _scratch;
  uint32_t _stamp = 0;
  uint64_t _canvasSeq = 0;
  uint64_t _consumedMask = 0;
  bool _layoutDirty = true;  // a widget reacted to a pointer: bring the layout up to date before the next
  bool _rebuild = true;      // the canvases changed: rebuild at the next Layout()
  bool _hooked = false;
  RenderSystem* _attached = nullptr;
  int _overlayId = 0;
};

// The game-facing questions.
class UI {
 public:
  static void Install() { UISystem::Install(); }
  // A pointer is held over the UI, or the mouse rests over it.
  static bool IsPointerOverUI() { return UISystem::Get().IsPointerOverUI(); }
  static bool IsPointerOverUI(Vec2 canvasPoint) { return UISystem::Get().IsPointerOverUI(canvasPoint); }
  // A pointer event of this frame went to the UI (a press on it, or the move/release of one).
  static bool ConsumedThisFrame() { return UISystem::Get().ConsumedThisFrame(); }
  // Per pointer, when several fingers are down (one on a button, one on the world).
  static bool ConsumedThisFrame(int pointerId) { return UISystem::Get().ConsumedThisFrame(pointerId); }
};

}  // namespace engine
