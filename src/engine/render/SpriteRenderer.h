#pragma once
// Draws one sprite at its object's transform (position, rotation about the depth axis, scale; a
// half turn about the vertical axis mirrors it). Two effects: a black-hole distortion of the
// picture behind the sprite (distortionStrength 0..0.5) and a dissolve of the sprite itself
// (dissolveAmount 0..1, noise threshold with a glowing edge).
#include <string>

#include "engine/anim/AnimatedProperties.h"
#include "engine/render/Renderable.h"

namespace engine {

class SpriteRenderer : public RenderComponent, public IColorTarget {
 public:
  std::string sprite;
  Color color = Color::white();
  bool flipX = false;
  bool flipY = false;
  float distortionStrength = 0;  // 0..0.5
  float distortionRadius = 1;    // multiple of the sprite's half size that the swirl reaches
  float dissolveAmount = 0;      // 0 (whole) .. 1 (gone)
  Color dissolveEdgeColor{1.f, 0.62f, 0.18f, 1};

  // World-space box of the drawn sprite (the gameplay reads its extents).
  Bounds bounds();
  const Sprite* spriteAsset();  // nullptr when the name is unknown or no renderer exists

  bool WorldBounds(Vec2& min, Vec2& max) override;
  void Render(RenderContext& ctx) override;
  bool CoversView(RenderContext& ctx) override;
  unsigned frameCalls() const override { return 0; }
  // Animation clips key the colour ("color.r" .. "color.a").
  Color GetAnimatedColor() const override { return color; }
  void SetAnimatedColor(Color c) override { color = c; }

 private:
  void RenderDistortion(RenderContext& ctx, const Sprite& s, Vec2 pos, Vec2 ax, Vec2 ay);
  // The name the sprite was looked up by; room for any sprite name, so that the first lookup
  // (an effect shown for the first time mid-play) allocates nothing.
  std::string _spriteCache = ReservedName();
  const Sprite* _sprite = nullptr;
  const void* _library = nullptr;
  Vec2 _pos, _ax, _ay;
  bool _axesFresh = false;
};

// Axes of a transform in the picture plane: world = position + axisX * x + axisY * y.
void PlaneAxes(const Transform& t, Vec2& position, Vec2& axisX, Vec2& axisY);

}  // namespace engine
