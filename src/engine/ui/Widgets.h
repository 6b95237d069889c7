#pragma once
// Screen-space widgets on the 1920x1080 reference canvas.
//
// Coordinates are canvas pixels with the origin at the top-left and y pointing down, the same
// as Input and the renderer's canvas drawing. A `Canvas` is the root of one screen; every object
// below it is laid out by its `UIRect` (anchors, pivot, position and size relative to the parent's
// rectangle) or, without one, fills its parent. The object's Transform scale (x, y) scales the
// object and everything below it about its pivot; its position and rotation are not used.
// Objects draw in hierarchy order: a parent before its children, later siblings on top. Only
// active objects draw and take input.
//
// Input: the topmost raycast-target graphic under a press decides what was hit; the nearest
// button, switch or joystick at or above it takes the press, and a click fires when the pointer
// is released over the same widget. A widget that is not interactable takes no press, but its
// graphics still cover what lies beneath (as any panel does). Dragging a press inside a
// ScrollRect by more than a few pixels hands it to the ScrollRect and cancels the button.
//
// Widgets animate on real (unscaled) time, so they keep working while the game is paused.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/AnimatedProperties.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/render/Text.h"

namespace engine {

class Camera;
class Renderer;
class UISystem;
struct UINode;
struct UIDrawContext;

// ------------------------------------------------------------------ content-wired calls

// One call wired in content: an operation by name on a component of the target object, e.g.
//   { "target": "/GUI", "component": "GUIManager", "operation": "ToHome" }
//   { "target": "../Panel", "operation": "SetActive", "argument": false }
// "component" is optional (the first component of the target that has the operation is used);
// "SetActive" without a component switches the target object itself. "argument" is optional; a
// switch passes its new state when none is given.
struct UICall {
  Ref<GameObject> target;
  std::string component;
  std::string operation;
  Json argument;
  // Runs the call; false when the target is gone or has no such operation.
  bool Invoke(const Json& eventArg = nullptr) const;
};

// A list of C++ listeners plus the calls wired in content.
template <class... Args>
class UIEvent {
 public:
  int AddListener(std::function<void(Args...)> fn) {
    _listeners.push_back({++_nextId, std::move(fn)});
    return _nextId;
  }
  void RemoveListener(int id) {
    for (size_t i = 0; i < _listeners.size(); ++i)
      if (_listeners[i].id == id) {
        _listeners.erase(_listeners.begin() + (std::ptrdiff_t)i);
        return;
      }
  }
  // Removes the C++ listeners; the content-wired calls stay.
  void RemoveAllListeners() { _listeners.clear(); }
  size_t listenerCount() const { return _listeners.size(); }

  // Content calls first, then the listeners, each in the order added. Listeners may add or
  // remove listeners while this runs; the set taken at the start is called.
  void Invoke(Args... args) {
    Json arg = nullptr;
    if constexpr (sizeof...(Args) == 1) arg = Json(args...);
    for (const UICall& c : calls) c.Invoke(arg);
    if (_listeners.empty()) return;
    std::vector<Listener> snapshot = _listeners;
    for (auto& l : snapshot)
      if (l.fn) l.fn(args...);
  }

  std::vector<UICall> calls;

 private:
  struct Listener {
    int id;
    std::function<void(Args...)> fn;
  };
  std::vector<Listener> _listeners;
  int _nextId = 0;
};

template <>
struct FieldCodec<UICall> {
  static const char* Name() { return "call"; }
  static bool Read(const Json& j, UICall& out, LoadContext& ctx, std::string& err);
};
template <class... Args>
struct FieldCodec<UIEvent<Args...>> {
  static const char* Name() { return "list of call"; }
  static bool Read(const Json& j, UIEvent<Args...>& out, LoadContext& ctx, std::string& err) {
    return FieldCodec<std::vector<UICall>>::Read(j, out.calls, ctx, err);
  }
};

// ------------------------------------------------------------------ base and layout

// Base of every UI component: where the last layout put it.
class UIBehaviour : public Component {
 public:
  UIBehaviour() { ++s_life; }
  ~UIBehaviour() override { ++s_life; }
  unsigned frameCalls() const override { return 0; }
  // Canvas rectangle of the object at the last layout (after scale); empty before the first.
  const Rect& canvasRect() const { return _rect; }
  // Canvas pixels per local pixel of the object's parent at the last layout.
  Vec2 parentScale() const { return _parentScale; }
  // Whether the last layout placed this object (active under an active canvas).
  bool laidOut() const;
  // No CanvasGroup above the object switches interaction off (as of the last layout).
  bool GroupAllowsInteraction() const;

  // Pointer handling, called by the UI system. A press target takes presses (buttons,
  // switches, joysticks); a drag target takes drags that start inside it (scroll views).
  struct Pointer {
    int id = 0;
    Vec2 position;       // canvas pixels
    Vec2 pressPosition;  // where the press started
    bool over = false;   // the pointer is over this widget (nothing else on top)
  };
  virtual bool IsPressTarget() const { return false; }
  virtual bool IsDragTarget() const { return false; }
  // Presses that move keep going to this widget instead of becoming a drag of a scroll view.
  virtual bool KeepsDrag() const { return false; }
  virtual bool CanPress() const { return true; }
  virtual void OnPointerDown(const Pointer&) {}
  virtual void OnPointerMove(const Pointer&) {}
  virtual void OnPointerUp(const Pointer&, bool /*click*/) {}
  virtual void OnPointerCancel() {}
  virtual void OnBeginDrag(const Pointer&) {}
  virtual void OnDrag(const Pointer&) {}
  virtual void OnEndDrag(const Pointer&) {}
  // Once per frame on real time while active and enabled (widgets that registered for it).
  virtual void Tick(float /*unscaledDt*/) {}

 protected:
  void RegisterTick();
  void UnregisterTick();
  // What the layout needs to know without casting: set by each kind's constructor.
  enum Kind : uint8_t { kRect = 1, kGraphic = 2, kGroup = 4, kMask = 8, kAnchor = 16, kSelectable = 32 };
  uint8_t _kind = 0;

 private:
  friend class UISystem;
  // Counts UI components made and freed: the kept layout holds pointers to them.
  static inline uint64_t s_life = 0;
  Rect _rect;
  Vec2 _parentScale{1, 1};
  uint32_t _stamp = 0;
  int _node = -1;
  int _tickSlot = -1;
};

// Anchored layout. Anchors and pivot are normalised within the parent's rectangle, (0, 0) at its
// top-left and (1, 1) at its bottom-right. With both anchors at one point the object keeps its
// size (sizeDelta) and sits at anchoredPosition from that point; with anchors apart it stretches
// with the parent and sizeDelta is added to the anchored span.
class UIRect : public UIBehaviour, public IAnimatedFloats {
 public:
  UIRect() { _kind = kRect; }
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};
  Vec2 sizeDelta{100, 100};

  // The rectangle within a parent rectangle, before any scale (pure; for layout and tests).
  Rect Compute(const Rect& parent) const;
  // Moves the object so that its pivot lands on a canvas point (uses the last layout's scale).
  void SetCanvasPosition(Vec2 canvasPoint);
  // Canvas position of the pivot at the last layout.
  Vec2 canvasPivot() const;
  // Fills the parent (anchors 0..1, no offsets).
  void SetStretch();
  // anchoredPosition as the last layout saw it (canvasRect() belongs to it).
  Vec2 layoutAnchoredPosition() const { return _layoutAnchoredPos; }
  // Clips key "float.anchoredPosition.x" / ".y" and "float.sizeDelta.x" / ".y".
  float* AnimatedFloat(std::string_view name) override;

 private:
  friend class UISystem;
  Vec2 _layoutAnchoredPos;
};

// The root of one screen: its rectangle is the whole reference canvas. Canvases draw in order
// of sortingOrder (then of creation); higher ones are on top and take input first. A Canvas
// below another canvas is laid out as a plain object of its parent's screen.
class Canvas : public UIBehaviour {
 public:
  int sortingOrder = 0;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class UISystem;
  uint64_t _seq = 0;
  bool _warmed = false;  // its texts' fonts and glyphs loaded
};

// Fades and blocks a whole branch: alpha multiplies every graphic below; interactable false
// makes every widget below non-interactable; blocksRaycasts false lets presses pass through.
class CanvasGroup : public UIBehaviour, public IAnimatedFloats {
 public:
  CanvasGroup() { _kind = kGroup; }
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  // Clips key "float.alpha".
  float* AnimatedFloat(std::string_view name) override { return name == "alpha" ? &alpha : nullptr; }
};

// Clips the object's and its descendants' drawing and input to its rectangle (scroll viewports).
class RectMask : public UIBehaviour {
 public:
  RectMask() { _kind = kMask; }
};

// Keeps the object's pivot on the canvas point where a camera sees the object's world position
// (its Transform position), e.g. a button that stands above a character. The object's own
// anchored position is ignored while this is enabled; its size and children lay out as usual.
class WorldAnchor : public UIBehaviour {
 public:
  WorldAnchor() { _kind = kAnchor; }
  Ref<Camera> camera;  // empty: the main camera
  Vec2 offset{0, 0};   // canvas pixels added to the point (y down)

  // Canvas point (y down) of a world position as the camera sees it; false without a camera.
  bool CanvasPoint(Vec3 world, Vec2& out) const;
};

// ------------------------------------------------------------------ graphics

// Something drawn in the object's rectangle. One graphic per object is drawn (the first enabled
// one); labels of buttons live in child objects. Clips key its colour as "color.r" .. "color.a".
class Graphic : public UIBehaviour, public IColorTarget {
 public:
  Graphic() { _kind = kGraphic; }
  Color color = Color::white();
  // Takes presses (an invisible, alpha-0 graphic still does).
  bool raycastTarget = true;
  virtual void Draw(UIDrawContext& ctx, const UINode& node) = 0;

  Color GetAnimatedColor() const override { return color; }
  void SetAnimatedColor(Color c) override { color = c; }

  // Tint applied on top of color by a button's transition (white when none).
  Color tint() const { return _tint; }
  void SetTint(Color c) { _tint = c; }

 private:
  Color _tint = Color::white();
};

enum class ImageType { Simple = 0, Sliced = 1, Filled = 2 };
enum class FillMethod { Horizontal = 0, Vertical = 1, Radial360 = 2 };
// Fill origins: Horizontal 0 left, 1 right; Vertical 0 bottom, 1 top; Radial360 0 bottom,
// 1 right, 2 top, 3 left.

// A sprite (by name, from the art) or, without one, a plain coloured rectangle. Clips key
// "float.fillAmount".
class Image : public Graphic, public IAnimatedFloats {
 public:
  std::string sprite;
  ImageType imageType = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;
  bool fillClockwise = true;
  // 0..1; values outside are clamped when drawn (NaN draws nothing).
  float fillAmount = 1;
  bool preserveAspect = false;
  // Sliced: border width in canvas pixels (0: the art's own border size).
  float border = 0;

  void SetFillAmount(float v);
  // fillAmount clamped to 0..1 (NaN as 0).
  float EffectiveFill() const;
  void Draw(UIDrawContext& ctx, const UINode& node) override;
  float* AnimatedFloat(std::string_view name) override { return name == "fillAmount" ? &fillAmount : nullptr; }

 private:
  bool _warned = false;
};

// The polygon of a filled image within r (convex, canvas pixels), appended to out; empty when
// nothing shows. Pure, for drawing and tests.
void FillPolygon(const Rect& r, FillMethod method, int origin, bool clockwise, float amount, std::vector<Vec2>& out);

// A text label. The font is drawn at the window's real pixel size, so it stays crisp. Clips key
// "float.fontSize".
class Text : public Graphic, public IAnimatedFloats {
 public:
  Text() { raycastTarget = false; }  // labels do not block presses unless asked to
  std::string text;
  std::string font = "Bold";  // "Bold", "Medium", "Regular"
  float fontSize = 48;        // canvas pixels
  TextAnchor alignment = TextAnchor::MiddleCenter;
  float outline = 0;  // canvas pixels
  Color outlineColor{0.12f, 0.12f, 0.16f, 1};
  Vec2 shadowOffset{0, 0};
  Color shadowColor{0, 0, 0, 0.35f};
  bool wrap = false;
  float lineSpacing = 1;
  // Shrinks the text (down to minFontSize) until it fits the rectangle.
  bool bestFit = false;
  float minFontSize = 16;

  // The string keeps its room: a text no longer than the longest set before (a score, a
  // countdown formatted into a buffer) is set without touching the heap.
  void SetText(const std::string& t) { text.assign(t); }
  void SetText(std::string_view t) { text.assign(t.data(), t.size()); }
  void SetText(const char* t) { text.assign(t ? t : ""); }
  void Draw(UIDrawContext& ctx, const UINode& node) override;
  float* AnimatedFloat(std::string_view name) override { return name == "fontSize" ? &fontSize : nullptr; }
};

// ------------------------------------------------------------------ widgets

enum class Transition { None = 0, ColorTint = 1, Scale = 2, ColorTintAndScale = 3 };

// Base of buttons and switches: interactable flag and the pressed look (a tint of the target
// graphic and a short scale-down that pops back on release).
class Selectable : public UIBehaviour {
 public:
  Selectable() { _kind = kSelectable; }
  bool interactable = true;
  Transition transition = Transition::ColorTintAndScale;
  // The graphic tinted by the transition; defaults to the first graphic on this object.
  Ref<Graphic> targetGraphic;
  Color normalColor = Color::white();
  Color pressedColor{0.82f, 0.82f, 0.82f, 1};
  Color disabledColor{0.62f, 0.62f, 0.62f, 0.85f};
  float pressedScale = 0.92f;

  // interactable, and not switched off by a CanvasGroup above it.
  bool IsInteractable() const;
  bool isPressed() const { return _pressed && _over; }
  // The transition's current scale (multiplies the object's own scale in layout).
  float visualScale() const { return _scale; }

  void SetInteractable(bool v) { interactable = v; }

  bool IsPressTarget() const override { return true; }
  bool CanPress() const override { return IsInteractable(); }
  void OnPointerDown(const Pointer& p) override;
  void OnPointerMove(const Pointer& p) override;
  void OnPointerUp(const Pointer& p, bool click) override;
  void OnPointerCancel() override;
  void Tick(float dt) override;
  void OnEnable() override;
  void OnDisable() override;

 protected:
  virtual void OnClick() {}

 private:
  void StartScale(float to, float duration, bool overshoot);
  Graphic* Target();
  bool _pressed = false;
  bool _over = false;
  float _scale = 1, _from = 1, _to = 1, _t = 0, _dur = 0;
  bool _overshoot = false;
};

class Button : public Selectable {
 public:
  UIEvent<> onClick;
  // Same as a real press and release over the button (tests, code that forwards a click).
  void Click() { OnClick(); }

 protected:
  void OnClick() override;
};

// A two-look switch: each click flips isOn; the on/off objects and sprites follow the state.
class Toggle : public Selectable {
 public:
  bool isOn = true;
  Ref<GameObject> onLook, offLook;  // shown while on / off
  std::string onSprite, offSprite;  // sprite of the target image while on / off (empty: keep)
  UIEvent<bool> onValueChanged;

  // Sets the state; notify calls onValueChanged when the state changed.
  void SetIsOn(bool v, bool notify = true);
  void Awake() override;

 protected:
  void OnClick() override;

 private:
  void ApplyLook();
};

enum class ScrollMovement { Unrestricted = 0, Elastic = 1, Clamped = 2 };

// A scroll view: drags move the content inside the viewport (this object's rectangle unless
// viewport is set), held within it (Clamped), springing back (Elastic) or free.
class ScrollRect : public UIBehaviour {
 public:
  Ref<UIRect> content;
  Ref<UIRect> viewport;
  bool horizontal = true;
  bool vertical = true;
  ScrollMovement movementType = ScrollMovement::Elastic;
  float elasticity = 0.1f;  // seconds to spring back
  bool inertia = true;
  float decelerationRate = 0.135f;  // velocity kept per second

  // 0..1 per axis: x 0 shows the content's left edge, 1 its right; y 1 shows the top, 0 the
  // bottom. Uses the last layout.
  Vec2 normalizedPosition() const;
  void SetNormalizedPosition(Vec2 p);
  Vec2 velocity() const { return _velocity; }
  void StopMovement() { _velocity = {0, 0}; }
  bool dragging() const { return _dragging; }

  bool IsDragTarget() const override { return true; }
  void OnBeginDrag(const Pointer& p) override;
  void OnDrag(const Pointer& p) override;
  void OnEndDrag(const Pointer& p) override;
  void Tick(float dt) override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  Rect ViewRect() const;
  // Canvas-pixel correction that would bring the content (moved by delta canvas pixels) back
  // within the viewport.
  Vec2 Offset(Vec2 delta) const;
  void SetContentPosition(Vec2 anchored);
  bool _dragging = false;
  Vec2 _pointerStart, _contentStart, _velocity, _prevPos;
  bool _havePrev = false;
};

enum class JoystickAxis { Both = 0, Horizontal = 1, Vertical = 2 };

// An on-screen stick: press inside it and drag; the handle (a child centred on it) follows the
// pointer within the background's radius. Horizontal() is -1 (left) .. 1 (right).
class Joystick : public Selectable {
 public:
  Joystick() { transition = Transition::None; }
  Ref<UIRect> handle;
  float handleRange = 1;  // handle travel as a share of the radius
  float deadZone = 0;
  JoystickAxis axisOptions = JoystickAxis::Both;

  float Horizontal() const;
  float Vertical() const;  // up is positive
  Vec2 Direction() const { return {Horizontal(), Vertical()}; }
  bool held() const { return _held; }

  // Automation: holds every joystick at a horizontal deflection (active) or lets go.
  static void Drive(bool active, float horizontal);

  bool KeepsDrag() const override { return true; }
  void OnPointerDown(const Pointer& p) override;
  void OnPointerMove(const Pointer& p) override;
  void OnPointerUp(const Pointer& p, bool click) override;
  void OnPointerCancel() override;
  void Tick(float dt) override;
  void OnDisable() override;

 private:
  void Follow(Vec2 canvasPoint);
  void Release();
  Vec2 _input;  // canvas orientation (y down), unit disc
  bool _held = false;
};

}  // namespace engine
