#pragma once
// The base of everything a camera draws: sorting layer and order, world bounds for culling, and
// a Render call that appends to the frame's draw list.
#include <string>
#include <string_view>

#include "engine/core/Object.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList.h"

namespace engine {

// "\x01" (no sprite looked up yet) with room for a sprite name of up to 63 characters.
inline std::string ReservedName() {
  std::string s;
  s.reserve(63);
  s = "\x01";
  return s;
}

class Renderer;
struct Sprite;

// Sorting layers, back to front.
struct SortingLayerOrder {
  static constexpr const char* kNames[] = {"Background", "Default", "Player", "Enemy", "Vehicle", "Foreground", "UI"};
  static constexpr int kCount = 7;
  // Index in drawing order; -1 for an unknown name.
  static int IndexOf(std::string_view name);
};

struct Bounds {
  Vec3 center;
  Vec3 extents;
  Vec3 min() const { return center - extents; }
  Vec3 max() const { return center + extents; }
  Vec3 size() const { return extents * 2; }
  static Bounds FromMinMax(Vec3 mn, Vec3 mx) { return {(mn + mx) * 0.5f, (mx - mn) * 0.5f}; }
};

// One camera's drawing state while renderers submit.
struct RenderContext {
  Renderer* renderer = nullptr;
  DrawList* list = nullptr;
  CameraProjection projection;
  IRect clip;          // the camera's viewport in target pixels
  float scale = 1;     // target pixels per world unit
  float centerX = 0, centerY = 0;  // target pixel of the camera position
  int level = 0;       // art detail level
  Vec2 viewMin, viewMax;  // visible world rectangle

  Vec2 ToTarget(Vec2 w) const {
    return {centerX + (w.x - projection.position.x) * scale, centerY - (w.y - projection.position.y) * scale};
  }
  bool Visible(Vec2 mn, Vec2 mx) const {
    return mx.x >= viewMin.x && mn.x <= viewMax.x && mx.y >= viewMin.y && mn.y <= viewMax.y;
  }
};

// Registers the sorting fields of a RenderComponent subclass C (inside FB_REGISTER_COMPONENT).
#define FB_RENDER_SORTING_FIELDS(C)                                                                   \
  t.Field("sortingLayerName", static_cast<std::string C::*>(&::engine::RenderComponent::sortingLayerName)); \
  t.Field("sortingOrder", static_cast<int C::*>(&::engine::RenderComponent::sortingOrder))

class RenderComponent : public Component {
 public:
  std::string sortingLayerName = "Default";
  int sortingOrder = 0;

  // Draw order index of sortingLayerName (unknown names draw as "Default", with one warning).
  int sortingLayerIndex();
  // World-space box for culling; false when there is nothing to draw.
  virtual bool WorldBounds(Vec2& min, Vec2& max) = 0;
  virtual void Render(RenderContext& ctx) = 0;
  // True when this draws opaque pixels over the camera's whole view (the camera then skips its
  // clear and everything sorted before this, which it would hide anyway).
  virtual bool CoversView(RenderContext&) { return false; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  ~RenderComponent() override;

  uint32_t renderSerial() const { return _serial; }

 private:
  friend class Renderer;
  void Unlist();
  std::string _layerCache = "\x01";
  int _layerIndex = 1;
  uint32_t _serial = 0;
  int _listIndex = -1;
};

}  // namespace engine
