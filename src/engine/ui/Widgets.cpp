/*
 * Gives the widgets their behaviour: calls bound from data, rectangle placement, press feedback,
 * scrolling and the joystick, and registers their fields and operations. Once a frame UISystem
 * lays out the tree, then sends pointer callbacks, then ticks the enabled widgets. Callbacks
 * mostly record state, which Tick turns into tints, scales and positions that the next layout
 * picks up. Rectangles therefore date from the last layout, and code that moves a UIRect adds the
 * difference between its current and laid-out anchoredPosition. Distances on the canvas are
 * divided by the parent's scale before they go into anchoredPosition.
 */
#include "engine/ui/Widgets.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Events.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/ui/UI.h"

namespace engine {
namespace {

// A component that returns no type of its own is looked up in the registry by its dynamic C++
// class.
const ComponentType* TypeOf(Component* c) {
  const ComponentType* t = c->type();
  return t ? t : Registry::Get().Find(std::type_index(typeid(*c)));
}

// The type is named name, or inherits from a registered type of that name.
bool TypeIs(const ComponentType* t, std::string_view name) {
  // Also ends the recursion below when a base is not found in the registry: it counts as no match.
  if (!t) return false;
  if (t->name == name) return true;
  for (auto& b : t->bases)
    if (TypeIs(Registry::Get().Find(b), name)) return true;
  return false;
}

// Takes the first live component, in object order, that both fits the type and has the operation;
// a fitting component without the operation does not stop the search. An empty component name
// accepts any type. The out parameter is written only on success.
const OperationInfo* FindCall(GameObject* go, std::string_view component, std::string_view op, Component** on) {
  for (size_t i = 0; i < go->componentCount(); ++i) {
    Component* c = go->componentAt(i);
    if (c->IsDestroyed()) continue;
    const ComponentType* t = TypeOf(c);
    if (!t || (!component.empty() && !TypeIs(t, component))) continue;
    if (const OperationInfo* o = t->FindOperation(op)) {
      *on = c;
      return o;
    }
  }
  return nullptr;
}

// Critically damped spring step, where e approximates exp(-omega * dt) so that long frames stay
// stable. From 0 to 100 at rest with smoothTime 0.1 and dt 0.02: omega is 20, x 0.4, e about 0.67,
// so the result is about 6.2 and velocity becomes about 536. The caller must keep velocity between
// steps.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  // Keeps omega finite when the smoothing time is zero or negative.
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.f / smoothTime;
  float x = omega * dt;
  float e = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  float out = target + (change + temp) * e;
  // One test serves both directions: a value that rises past the target, or falls to or past it,
  // is put on the target and stopped, so the spring does not swing around it.
  if ((target - current > 0) == (out > target)) {
    out = target;
    velocity = 0;
  }
  return out;
}

// Shortens a pull past the edge, keeping its sign. The result grows ever more slowly and stays
// below viewSize: with a view of 1000, a pull of 100 gives about 52 and a pull of 1000 about 355.
float RubberDelta(float overStretch, float viewSize) {
  if (viewSize <= 0) return 0;
  return (1 - 1 / (std::fabs(overStretch) * 0.55f / viewSize + 1)) * viewSize * (overStretch < 0 ? -1.f : 1.f);
}

float EaseOutQuad(float t) { return 1 - (1 - t) * (1 - t); }
// Runs from 0 to 1 but goes beyond 1 on the way: t = 0.5 already gives 1.15.
float EaseOutBack(float t) {
  constexpr float c1 = 2.2f, c3 = c1 + 1;
  float u = t - 1;
  return 1 + c3 * u * u * u + c1 * u * u;
}

// Makes a scale usable as a divisor: an axis that is nearly zero becomes 1, while other values,
// negative ones included, pass unchanged.
Vec2 SafeScale(Vec2 s) {
  return {std::fabs(s.x) < 1e-6f ? 1.f : s.x, std::fabs(s.y) < 1e-6f ? 1.f : s.y};
}

// Shared by all joysticks: Drive sets both values, and while the flag is on they replace the
// pointer input of enabled sticks.
bool g_joyDriven = false;
float g_joyH = 0;

}  // namespace

// ------------------------------------------------------------------ calls

bool UICall::Invoke(const Json& eventArg) const {
  GameObject* go = target.get();
  if (!go) return false;
  // An argument stored with the call wins over the event's value; a null one lets the event's
  // value through.
  const Json& arg = argument.is_null() ? eventArg : argument;
  if (component.empty() && operation == "SetActive") {
    // Without a usable value, null included, the object is switched on; a number switches it off
    // only when it is 0.
    bool v = arg.is_boolean() ? arg.get<bool>() : arg.is_number() ? arg.get<double>() != 0 : true;
    go->SetActive(v);
    return true;
  }
  Component* on = nullptr;
  const OperationInfo* o = FindCall(go, component, operation, &on);
  if (!o) {
    Log::Warning("ui: " + go->Path() + " has no operation " + operation);
    return false;
  }
  // Component operations get a boolean as 1 or 0, unlike the SetActive branch above, which reads
  // it directly.
  if (arg.is_boolean()) o->call(on, Json(arg.get<bool>() ? 1 : 0));
  else o->call(on, arg);
  return true;
}

// Checks the call's form at once but leaves the target to a deferred step, so a true result does
// not yet mean that the target exists. The deferred step writes through the address of out, which
// must therefore stay valid and unmoved until it has run.
bool FieldCodec<UICall>::Read(const Json& j, UICall& out, LoadContext& ctx, std::string& err) {
  if (!j.is_object()) {
    err = "expected a call object {\"target\", \"operation\"}, got " + JsonTypeName(j);
    return false;
  }
  // Unknown keys are errors, so a misspelt optional key is reported instead of being silently
  // dropped.
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "target" && it.key() != "component" && it.key() != "operation" && it.key() != "argument") {
      err = "unknown key \"" + it.key() + "\" in a call";
      return false;
    }
  // A missing or null key fails only when required and otherwise leaves dst as it was; a value of
  // another type fails in either case.
  auto text = [&](const char* key, bool required, std::string& dst) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) {
      if (required) err = std::string("a call needs \"") + key + "\"";
      return !required;
    }
    if (!it->is_string()) {
      err = std::string("\"") + key + "\" must be a string";
      return false;
    }
    dst = it->get<std::string>();
    return true;
  };
  std::string path;
  if (!text("target", true, path) || !text("operation", true, out.operation) || !text("component", false, out.component))
    return false;
  if (path.empty()) {
    err = "a call needs a target path";
    return false;
  }
  // A missing argument is stored as null, which Invoke takes as "pass on the event's value".
  out.argument = j.contains("argument") ? j["argument"] : Json(nullptr);
  UICall* call = &out;
  std::string op = out.operation, comp = out.component;
  ctx.Defer(path, [call, op, comp](GameObject* go, std::string& e) {
    if (!go) {
      e = "a call needs a target";
      return false;
    }
    Component* on = nullptr;
    // Makes the same exception for SetActive as Invoke does. The component found here is not kept:
    // Invoke searches again on each call, so this only reports a wrong name at load time.
    if (!(comp.empty() && op == "SetActive") && !FindCall(go, comp, op, &on)) {
      e = "object '" + go->Path() + "' has no " + (comp.empty() ? std::string("component") : comp) +
          " with the operation '" + op + "'";
      return false;
    }
    call->target = go->ref();
    return true;
  });
  return true;
}

// ------------------------------------------------------------------ base

bool UIBehaviour::laidOut() const { return _node >= 0 && _stamp == UISystem::Get()._stamp; }

// The node index means something only while the widget carries the stamp of the latest rebuild. A
// widget outside the current tree has no group state to read and counts as allowed.
bool UIBehaviour::GroupAllowsInteraction() const {
  const UISystem& s = UISystem::Get();
  if (!laidOut() || (size_t)_node >= s._nodes.size()) return true;
  return s._nodes[(size_t)_node].interactable;
}

void UIBehaviour::RegisterTick() { UISystem::Get().RegisterTick(this); }
void UIBehaviour::UnregisterTick() { UISystem::Get().UnregisterTick(this); }

// The anchors mark a span of the parent, sizeDelta is added to that span, and the pivot is placed
// anchoredPosition away from the same fraction of the span. In a 1920x1080 parent, with anchors
// and pivot at 0.5, size (200, 100) and position (0, -50), the pivot lands on (960, 490) and the
// rectangle is (860, 440, 200, 100).
Rect UIRect::Compute(const Rect& p) const {
  Vec2 aMin{p.x + anchorMin.x * p.width, p.y + anchorMin.y * p.height};
  Vec2 aMax{p.x + anchorMax.x * p.width, p.y + anchorMax.y * p.height};
  // With spread anchors a negative sizeDelta is an inset, 1920 - 40 = 1880 for example; one larger
  // than the span gives size 0, not a negative size.
  Vec2 size{std::max(0.f, aMax.x - aMin.x + sizeDelta.x), std::max(0.f, aMax.y - aMin.y + sizeDelta.y)};
  Vec2 at{aMin.x + (aMax.x - aMin.x) * pivot.x + anchoredPosition.x,
          aMin.y + (aMax.y - aMin.y) * pivot.y + anchoredPosition.y};
  return {at.x - size.x * pivot.x, at.y - size.y * pivot.y, size.x, size.y};
}

// Hands out the address of the live field. Writes through it need no notice to the system, since
// each layout compares these fields with the ones it last used.
float* UIRect::AnimatedFloat(std::string_view name) {
  if (name == "anchoredPosition.x") return &anchoredPosition.x;
  if (name == "anchoredPosition.y") return &anchoredPosition.y;
  if (name == "sizeDelta.x") return &sizeDelta.x;
  if (name == "sizeDelta.y") return &sizeDelta.y;
  return nullptr;
}

Vec2 UIRect::canvasPivot() const {
  const Rect& r = canvasRect();
  return {r.x + pivot.x * r.width, r.y + pivot.y * r.height};
}

// Moves the pivot to a canvas point by changing anchoredPosition alone; the rectangle follows at
// the next layout. With a pivot laid out at x = 500, a later move of 10 and a parent scale of 2,
// the pivot is now at 520, so reaching 600 adds 40.
void UIRect::SetCanvasPosition(Vec2 p) {
  // The rectangle and parent scale used below exist only after a layout.
  if (!laidOut()) UISystem::Get().Layout();
  Vec2 s = SafeScale(parentScale());
  // Moves made since the last layout count too.
  Vec2 moved = anchoredPosition - _layoutAnchoredPos;
  Vec2 now = canvasPivot() + Vec2{moved.x * s.x, moved.y * s.y};
  anchoredPosition += Vec2{(p.x - now.x) / s.x, (p.y - now.y) / s.y};
}

// With these values Compute returns exactly the parent's rectangle, whatever the pivot is.
void UIRect::SetStretch() {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  anchoredPosition = {0, 0};
  sizeDelta = {0, 0};
}

// Maps a world point through the camera's part of the screen to the 1920x1080 canvas. Viewport y
// grows upwards and canvas y downwards, hence the flip: (0.5, 0.75) with a full-screen camera
// gives (960, 270). Without a camera it returns false and leaves out alone, and the layout then
// keeps the object where its own rectangle puts it.
bool WorldAnchor::CanvasPoint(Vec3 world, Vec2& out) const {
  Camera* cam = camera.get();
  if (!cam) cam = Camera::main();
  if (!cam) return false;
  Vec3 v = cam->WorldToViewportPoint(world);
  const Rect& r = cam->rect;
  out = {(r.x + v.x * r.width) * 1920.f, (1 - (r.y + v.y * r.height)) * 1080.f};
  return true;
}

void Canvas::OnEnable() {
  UISystem::Install();
  UISystem::Get().RegisterCanvas(this);
}
// The system only empties the canvas's slot and asks for a rebuild, which later removes the slot.
void Canvas::OnDisable() { UISystem::Get().UnregisterCanvas(this); }

// ------------------------------------------------------------------ selectables

bool Selectable::IsInteractable() const { return interactable && GroupAllowsInteraction(); }

Graphic* Selectable::Target() {
  if (Graphic* g = targetGraphic.get()) return g;
  return GetComponent<Graphic>();
}

void Selectable::OnEnable() { RegisterTick(); }

// Ticks stop here, so a running animation could not finish. Everything goes straight to rest, and
// the widget comes back at full size and unpressed.
void Selectable::OnDisable() {
  _pressed = _over = false;
  _scale = _from = _to = 1;
  _dur = 0;
  UnregisterTick();
}

void Selectable::OnPointerDown(const Pointer&) {
  _pressed = true;
  _over = true;
}
void Selectable::OnPointerMove(const Pointer& p) { _over = p.over; }
// The system passes click as true only when the release is over this widget and it can still be
// pressed. The press flags are cleared first, so a click handler already sees the widget as
// released.
void Selectable::OnPointerUp(const Pointer&, bool click) {
  _pressed = _over = false;
  if (click) {
    if (EventLog::Active()) EventLog::Emit("click", {{"widget", gameObject()->name}});
    OnClick();
  }
}
// Also called when a drag takes over the press, as when a button inside a scroll view is swiped:
// the press ends without a click.
void Selectable::OnPointerCancel() { _pressed = _over = false; }

// Starts from the scale shown now, not from the previous target, so a press released halfway turns
// round without a jump.
void Selectable::StartScale(float to, float duration, bool overshoot) {
  _from = _scale;
  _to = to;
  _t = 0;
  _dur = duration;
  _overshoot = overshoot;
}

void Selectable::Tick(float dt) {
  const bool inter = IsInteractable();
  const bool tinting = transition == Transition::ColorTint || transition == Transition::ColorTintAndScale;
  const bool scaling = transition == Transition::Scale || transition == Transition::ColorTintAndScale;
  if (Graphic* g = Target())
    g->SetTint(!tinting ? Color::white() : !inter ? disabledColor : isPressed() ? pressedColor : normalColor);
  const float want = scaling && inter && isPressed() ? pressedScale : 1.f;
  // Compares with the target, not the current scale; otherwise the animation would restart each
  // frame and never end. Shrinking is quick and plain, growing back slower with an overshoot: from
  // 0.9 to 1 it passes about 1.015 halfway.
  if (want != _to) StartScale(want, want < _scale ? 0.06f : 0.22f, want > _scale);
  if (_dur > 0) {
    _t += dt;
    float k = std::min(1.f, _t / _dur);
    _scale = _from + (_to - _from) * (_overshoot ? EaseOutBack(k) : EaseOutQuad(k));
    // Stores the exact target, so that rounding in the easing leaves nothing behind; a zero
    // duration marks the animation as finished.
    if (k >= 1) {
      _scale = _to;
      _dur = 0;
    }
  }
}

void Button::OnClick() { onClick.Invoke(); }

// Shows the loaded state without calling onValueChanged.
void Toggle::Awake() { ApplyLook(); }

// The look is applied even when the value stays the same, which brings it back in line after isOn
// was written directly. Listeners run last, and only on a real change, so they see the new state
// and look.
void Toggle::SetIsOn(bool v, bool notify) {
  bool changed = v != isOn;
  isOn = v;
  ApplyLook();
  if (changed && notify) onValueChanged.Invoke(v);
}

void Toggle::OnClick() { SetIsOn(!isOn); }

void Toggle::ApplyLook() {
  if (GameObject* on = onLook.get()) on->SetActive(isOn);
  if (GameObject* off = offLook.get()) off->SetActive(!isOn);
  const std::string& s = isOn ? onSprite : offSprite;
  // Without a sprite name for this state the image keeps the sprite it has.
  if (s.empty()) return;
  Image* img = dynamic_cast<Image*>(targetGraphic.get());
  if (!img) img = GetComponent<Image>();
  if (img) img->sprite = s;
}

// ------------------------------------------------------------------ scroll view

void ScrollRect::OnEnable() { RegisterTick(); }
// Forgetting the previous position keeps Tick from measuring a speed across the time spent
// disabled.
void ScrollRect::OnDisable() {
  _dragging = false;
  _velocity = {0, 0};
  _havePrev = false;
  UnregisterTick();
}

Rect ScrollRect::ViewRect() const {
  if (UIRect* v = viewport.get()) return v->canvasRect();
  return canvasRect();
}

// Returns, in canvas units, the correction that brings the content back over the view once it has
// moved by delta; zero means it is within bounds. For a view from 0 to 400 and content 1000 wide,
// content at 50 gives -50, and content at -700, whose right edge is at 300, gives +100.
Vec2 ScrollRect::Offset(Vec2 delta) const {
  UIRect* c = content.get();
  if (!c) return {};
  Rect v = ViewRect();
  Rect b = c->canvasRect();
  b.x += delta.x;
  b.y += delta.y;
  auto axis = [](float cmin, float csize, float vmin, float vsize, float pivot) {
    // The content is treated as if it were as large as the view. Content of 100 in a view of 400
    // with pivot 0.5 is widened by 150 on the left, so it rests at 150, in the middle.
    if (csize < vsize) {  // smaller than the view: held where its pivot puts it
      cmin -= (vsize - csize) * pivot;
      csize = vsize;
    }
    if (cmin > vmin) return vmin - cmin;
    if (cmin + csize < vmin + vsize) return vmin + vsize - (cmin + csize);
    return 0.f;
  };
  Vec2 off;
  if (horizontal) off.x = axis(b.x, b.width, v.x, v.width, c->pivot.x);
  if (vertical) off.y = axis(b.y, b.height, v.y, v.height, c->pivot.y);
  return off;
}

// An axis that does not scroll keeps its present value, whatever the caller computed for it.
void ScrollRect::SetContentPosition(Vec2 p) {
  if (UIRect* c = content.get()) {
    if (!horizontal) p.x = c->anchoredPosition.x;
    if (!vertical) p.y = c->anchoredPosition.y;
    c->anchoredPosition = p;
  }
}

// The system passes the original press position here and sends OnDrag with the current one right
// after, so the distance covered before the drag was recognised is not lost.
void ScrollRect::OnBeginDrag(const Pointer& p) {
  UIRect* c = content.get();
  if (!c) return;
  _dragging = true;
  _velocity = {0, 0};
  _pointerStart = p.position;
  _contentStart = c->anchoredPosition;
}

void ScrollRect::OnDrag(const Pointer& p) {
  UIRect* c = content.get();
  if (!c || !_dragging) return;
  Vec2 s = SafeScale(c->parentScale());
  Vec2 d = p.position - _pointerStart;
  // Worked out from the start of the drag each time, not added to the last position, so the
  // shortening at the edges does not build up from event to event.
  Vec2 pos = _contentStart + Vec2{d.x / s.x, d.y / s.y};
  if (movementType != ScrollMovement::Unrestricted) {
    // The content's rectangle belongs to its laid-out position, so the bounds check needs the move
    // counted from there, not from the start of the drag.
    Vec2 moved = pos - c->layoutAnchoredPosition();
    Vec2 off = Offset({moved.x * s.x, moved.y * s.y});
    off = {off.x / s.x, off.y / s.y};
    pos += off;
    // The position now sits exactly on the edge, and part of the pull is given back. Dragged 100
    // past the edge of a 1000 wide view at scale 1, off is -100 and the content shows about 52
    // past it.
    if (movementType == ScrollMovement::Elastic) {
      Rect v = ViewRect();
      if (off.x != 0) pos.x -= RubberDelta(off.x, v.width / std::fabs(s.x));
      if (off.y != 0) pos.y -= RubberDelta(off.y, v.height / std::fabs(s.y));
    }
  }
  SetContentPosition(pos);
}

// The velocity stays, so the following ticks can let the content glide on.
void ScrollRect::OnEndDrag(const Pointer&) { _dragging = false; }

void ScrollRect::Tick(float dt) {
  UIRect* c = content.get();
  // Without a layout there are no rectangles to check against, and a zero dt would divide by zero
  // in the drag speed below.
  if (!c || !c->laidOut() || dt <= 0) return;
  Vec2 s = SafeScale(c->parentScale());
  Vec2 pos = c->anchoredPosition;
  auto offsetAt = [&](Vec2 at) {
    Vec2 moved = at - c->layoutAnchoredPosition();
    Vec2 off = Offset({moved.x * s.x, moved.y * s.y});
    return Vec2{off.x / s.x, off.y / s.y};
  };
  if (!_dragging) {
    Vec2 off = offsetAt(pos);
    auto axis = [&](bool on, float& p, float& v, float o) {
      if (!on) {
        v = 0;
        return;
      }
      // Past an edge the spring replaces the glide and takes over its velocity; this works even
      // with inertia switched off.
      if (movementType == ScrollMovement::Elastic && o != 0) {
        p = SmoothDamp(p, p + o, v, elasticity, dt);
        if (std::fabs(v) < 1) v = 0;
      } else if (inertia) {
        // The rate is the share of speed left after one second, whatever the frame rate: at 0.135,
        // a speed of 1000 falls to 135 in a second. Below 1 unit per second the content stops.
        v *= Mathf::Pow(decelerationRate, dt);
        if (std::fabs(v) < 1) v = 0;
        p += v * dt;
      } else {
        v = 0;
      }
    };
    axis(horizontal, pos.x, _velocity.x, off.x);
    axis(vertical, pos.y, _velocity.y, off.y);
    // Checked again at the new position, because the glide above may have just carried the content
    // past an edge. The axis that hit the edge loses its speed.
    if (movementType == ScrollMovement::Clamped) {
      Vec2 o = offsetAt(pos);
      if (o.x != 0) _velocity.x = 0;
      if (o.y != 0) _velocity.y = 0;
      pos += o;
    }
    if (!(pos == c->anchoredPosition)) SetContentPosition(pos);
  } else if (inertia && _havePrev) {
    // While dragging, the speed is taken from the content's own movement and smoothed to even out
    // jumpy input: at dt 0.02 it moves a fifth of the way to the new value, and from 0.1 on it
    // takes it over fully.
    Vec2 nv = (pos - _prevPos) / dt;
    float k = std::min(1.f, dt * 10);
    _velocity = _velocity + (nv - _velocity) * k;
  }
  // Read back from the content, since SetContentPosition may have kept an axis unchanged.
  _prevPos = c->anchoredPosition;
  _havePrev = true;
}

// x is 0 at the left edge and y is 1 at the top. With a view 400 high and content 1000 high whose
// top is 150 above the view, y is 1 - 150 / 600 = 0.75. An axis whose content fits in the view
// reports its start, 0 or 1.
Vec2 ScrollRect::normalizedPosition() const {
  UIRect* c = content.get();
  if (!c) return {0, 1};
  Vec2 s = SafeScale(c->parentScale());
  Vec2 moved = c->anchoredPosition - c->layoutAnchoredPosition();
  Rect b = c->canvasRect();
  b.x += moved.x * s.x;
  b.y += moved.y * s.y;
  Rect v = ViewRect();
  Vec2 n{0, 1};
  if (b.width > v.width) n.x = Mathf::Clamp01((v.x - b.x) / (b.width - v.width));
  if (b.height > v.height) n.y = 1 - Mathf::Clamp01((v.y - b.y) / (b.height - v.height));
  return n;
}

// The inverse of normalizedPosition, with input clamped to 0..1. An axis whose content fits in the
// view, or that does not scroll, stays where it is.
void ScrollRect::SetNormalizedPosition(Vec2 p) {
  UIRect* c = content.get();
  if (!c) return;
  if (!c->laidOut()) UISystem::Get().Layout();
  Vec2 s = SafeScale(c->parentScale());
  Vec2 moved = c->anchoredPosition - c->layoutAnchoredPosition();
  Rect b = c->canvasRect();
  b.x += moved.x * s.x;
  b.y += moved.y * s.y;
  Rect v = ViewRect();
  p = {Mathf::Clamp01(p.x), Mathf::Clamp01(p.y)};
  Vec2 pos = c->anchoredPosition;
  if (horizontal && b.width > v.width) pos.x += (v.x - p.x * (b.width - v.width) - b.x) / s.x;
  if (vertical && b.height > v.height) pos.y += (v.y - (1 - p.y) * (b.height - v.height) - b.y) / s.y;
  // Stops a running glide, which would carry the content away from the requested place.
  _velocity = {0, 0};
  SetContentPosition(pos);
}

// ------------------------------------------------------------------ joystick

void Joystick::Drive(bool active, float horizontal) {
  g_joyDriven = active;
  // NaN becomes 0 before the clamp, so sticks and their handles do not receive it.
  g_joyH = std::isnan(horizontal) ? 0.f : Mathf::Clamp(horizontal, -1, 1);
}

// The axis option comes first: a vertical-only stick reports 0 here even while driven.
float Joystick::Horizontal() const {
  if (axisOptions == JoystickAxis::Vertical) return 0;
  if (g_joyDriven && isActiveAndEnabled()) return g_joyH;
  return _input.x;
}

// Input is kept in canvas direction, where y grows downwards, so the sign is turned to make a push
// upwards positive. A driven stick reports 0, since Drive carries only a horizontal value.
float Joystick::Vertical() const {
  if (axisOptions == JoystickAxis::Horizontal) return 0;
  if (g_joyDriven && isActiveAndEnabled()) return 0;
  return -_input.y;
}

// Turns a canvas point into a vector of length 0 to 1 from the centre. On a 200x200 stick centred
// at (100, 100), the point (160, 20) gives (0.6, -0.8), and (300, 100) is cut from (2, 0) to (1,
// 0).
void Joystick::Follow(Vec2 p) {
  const Rect& r = canvasRect();
  float radius = 0.5f * std::min(r.width, r.height);
  if (radius <= 0) return;
  Vec2 v = (p - Vec2{r.x + r.width * 0.5f, r.y + r.height * 0.5f}) / radius;
  // The unused axis is dropped before the length is taken; otherwise a finger far above a
  // horizontal stick would weaken its x value.
  if (axisOptions == JoystickAxis::Horizontal) v.y = 0;
  if (axisOptions == JoystickAxis::Vertical) v.x = 0;
  float len = v.magnitude();
  if (len > 1) v = v / len;
  // Values outside the dead zone are not rescaled, so the input jumps from 0 to at least deadZone.
  if (len < deadZone) v = {0, 0};
  _input = v;
}

void Joystick::Release() {
  _held = false;
  _input = {0, 0};
}

void Joystick::OnPointerDown(const Pointer& p) {
  Selectable::OnPointerDown(p);
  _held = true;
  Follow(p.position);
}
void Joystick::OnPointerMove(const Pointer& p) {
  Selectable::OnPointerMove(p);
  if (_held) Follow(p.position);
}
void Joystick::OnPointerUp(const Pointer& p, bool click) {
  Selectable::OnPointerUp(p, click);
  Release();
}
void Joystick::OnPointerCancel() {
  Selectable::OnPointerCancel();
  Release();
}
void Joystick::OnDisable() {
  Release();
  Selectable::OnDisable();
}

// Overwrites the handle's anchoredPosition on each tick, so its place at rest must come from its
// anchors.
void Joystick::Tick(float dt) {
  Selectable::Tick(dt);
  UIRect* h = handle.get();
  if (!h) return;
  const Rect& r = canvasRect();
  float radius = 0.5f * std::min(r.width, r.height) * handleRange;
  // Vertical() has its sign turned for callers; the minus brings it back to canvas direction.
  Vec2 v = g_joyDriven ? Vec2{Horizontal(), -Vertical()} : _input;
  Vec2 s = SafeScale(h->parentScale());
  h->anchoredPosition = {v.x * radius / s.x, v.y * radius / s.y};
}

// ------------------------------------------------------------------ registration

FB_REGISTER_ENUM(ImageType, {{"Simple", 0}, {"Sliced", 1}, {"Filled", 2}})
FB_REGISTER_ENUM(FillMethod, {{"Horizontal", 0}, {"Vertical", 1}, {"Radial360", 2}})
FB_REGISTER_ENUM(Transition, {{"None", 0}, {"ColorTint", 1}, {"Scale", 2}, {"ColorTintAndScale", 3}})
FB_REGISTER_ENUM(ScrollMovement, {{"Unrestricted", 0}, {"Elastic", 1}, {"Clamped", 2}})
FB_REGISTER_ENUM(JoystickAxis, {{"Both", 0}, {"Horizontal", 1}, {"Vertical", 2}})
FB_REGISTER_ENUM(TextAnchor, {{"UpperLeft", 0},
                              {"UpperCenter", 1},
                              {"UpperRight", 2},
                              {"MiddleLeft", 3},
                              {"MiddleCenter", 4},
                              {"MiddleRight", 5},
                              {"LowerLeft", 6},
                              {"LowerCenter", 7},
                              {"LowerRight", 8}})

namespace {
// Shared by Image and Text, so both offer these fields under the same names.
template <class T>
void GraphicFields(TypeBuilder<T>& t) {
  t.Field("color", &T::color).Field("raycastTarget", &T::raycastTarget);
}
// The same for the pressable widgets: Button, Toggle and Joystick.
template <class T>
void SelectableFields(TypeBuilder<T>& t) {
  t.Field("interactable", &T::interactable)
      .Field("transition", &T::transition)
      .Field("targetGraphic", &T::targetGraphic)
      .Field("normalColor", &T::normalColor)
      .Field("pressedColor", &T::pressedColor)
      .Field("disabledColor", &T::disabledColor)
      .Field("pressedScale", &T::pressedScale);
}
}  // namespace

FB_REGISTER_COMPONENT(UIRect) {
  t.Field("anchorMin", &UIRect::anchorMin)
      .Field("anchorMax", &UIRect::anchorMax)
      .Field("pivot", &UIRect::pivot)
      .Field("anchoredPosition", &UIRect::anchoredPosition)
      .Field("sizeDelta", &UIRect::sizeDelta);
}
FB_REGISTER_COMPONENT(Canvas) { t.Field("sortingOrder", &Canvas::sortingOrder); }
FB_REGISTER_COMPONENT(CanvasGroup) {
  t.Field("alpha", &CanvasGroup::alpha)
      .Field("interactable", &CanvasGroup::interactable)
      .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
}
FB_REGISTER_COMPONENT(RectMask) {}
FB_REGISTER_COMPONENT(WorldAnchor) { t.Field("camera", &WorldAnchor::camera).Field("offset", &WorldAnchor::offset); }
// Members added with Operation, here and below, are those a UICall can name as its operation;
// fields are not found that way.
FB_REGISTER_COMPONENT(Image) {
  GraphicFields(t);
  t.Field("sprite", &Image::sprite)
      .Field("imageType", &Image::imageType)
      .Field("fillMethod", &Image::fillMethod)
      .Field("fillOrigin", &Image::fillOrigin)
      .Field("fillClockwise", &Image::fillClockwise)
      .Field("fillAmount", &Image::fillAmount)
      .Field("preserveAspect", &Image::preserveAspect)
      .Field("border", &Image::border)
      .Operation("SetFillAmount", &Image::SetFillAmount);
}
FB_REGISTER_COMPONENT(Text) {
  GraphicFields(t);
  t.Field("text", &Text::text)
      .Field("font", &Text::font)
      .Field("fontSize", &Text::fontSize)
      .Field("alignment", &Text::alignment)
      .Field("outline", &Text::outline)
      .Field("outlineColor", &Text::outlineColor)
      .Field("shadowOffset", &Text::shadowOffset)
      .Field("shadowColor", &Text::shadowColor)
      .Field("wrap", &Text::wrap)
      .Field("lineSpacing", &Text::lineSpacing)
      .Field("bestFit", &Text::bestFit)
      .Field("minFontSize", &Text::minFontSize)
      .Operation("SetText", &Text::SetText);
}
FB_REGISTER_COMPONENT(Button) {
  SelectableFields(t);
  t.Field("onClick", &Button::onClick).Operation("Click", &Button::Click);
}
FB_REGISTER_COMPONENT(Toggle) {
  SelectableFields(t);
  t.Field("isOn", &Toggle::isOn)
      .Field("onLook", &Toggle::onLook)
      .Field("offLook", &Toggle::offLook)
      .Field("onSprite", &Toggle::onSprite)
      .Field("offSprite", &Toggle::offSprite)
      .Field("onValueChanged", &Toggle::onValueChanged);
}
FB_REGISTER_COMPONENT(ScrollRect) {
  t.Field("content", &ScrollRect::content)
      .Field("viewport", &ScrollRect::viewport)
      .Field("horizontal", &ScrollRect::horizontal)
      .Field("vertical", &ScrollRect::vertical)
      .Field("movementType", &ScrollRect::movementType)
      .Field("elasticity", &ScrollRect::elasticity)
      .Field("inertia", &ScrollRect::inertia)
      .Field("decelerationRate", &ScrollRect::decelerationRate);
}
FB_REGISTER_COMPONENT(Joystick) {
  SelectableFields(t);
  t.Field("handle", &Joystick::handle)
      .Field("handleRange", &Joystick::handleRange)
      .Field("deadZone", &Joystick::deadZone)
      .Field("axisOptions", &Joystick::axisOptions);
}

}  // namespace engine
