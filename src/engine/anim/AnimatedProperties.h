#pragma once
// What an animation clip can drive besides transforms and activation. Header-only on purpose: a
// renderer or UI module implements these without linking the animation module.
//
//   class SpriteRenderer : public RenderComponent, public IColorTarget {
//     Color GetAnimatedColor() const override { return color; }
//     void SetAnimatedColor(Color c) override { color = c; }
//   };
#include <string_view>

#include "engine/core/Math.h"

namespace engine {

// A component whose colour clips key as "color.r" / "color.g" / "color.b" / "color.a" (or
// "color" with [r, g, b, a] keys). The first component of the object that implements it is used.
class IColorTarget {
 public:
  virtual ~IColorTarget() = default;
  virtual Color GetAnimatedColor() const = 0;
  virtual void SetAnimatedColor(Color c) = 0;
};

// A component with float properties that clips key as "float.<name>". The pointer is looked up
// once when the animator binds and must stay valid for the component's life.
class IAnimatedFloats {
 public:
  virtual ~IAnimatedFloats() = default;
  // nullptr when the component has no such property.
  virtual float* AnimatedFloat(std::string_view name) = 0;
};

}  // namespace engine
