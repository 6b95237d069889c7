#pragma once
// Line and trail renderers: flat coloured strips in the picture plane.
#include <vector>

#include "engine/render/Renderable.h"

namespace engine {

class LineRenderer : public RenderComponent {
 public:
  std::vector<Vec3> positions;
  bool useWorldSpace = true;  // else the points are in the object's local space
  bool loop = false;
  float startWidth = 0.1f, endWidth = 0.1f;
  float widthMultiplier = 1;
  Color startColor = Color::white(), endColor = Color::white();

  int positionCount() const { return (int)positions.size(); }
  void SetPositionCount(int n) { positions.resize((size_t)std::max(0, n)); }
  void SetPosition(int i, Vec3 p) {
    if (i >= 0 && i < (int)positions.size()) positions[(size_t)i] = p;
  }
  Vec3 GetPosition(int i) const { return i >= 0 && i < (int)positions.size() ? positions[(size_t)i] : Vec3{}; }

  bool WorldBounds(Vec2& min, Vec2& max) override;
  void Render(RenderContext& ctx) override;
  unsigned frameCalls() const override { return 0; }

 private:
  Vec2 WorldPoint(size_t i) const;
};

// A fading ribbon behind a moving object. Points are added while the object moves (at least
// minVertexDistance apart) and live `time` game seconds; the width follows widthCurve (values
// spread evenly from the head, age 0, to the tail) times widthMultiplier, the colour fades from
// startColor to endColor.
class TrailRenderer : public RenderComponent {
 public:
  float time = 0.5f;
  float minVertexDistance = 0.05f;
  float widthMultiplier = 0.2f;
  std::vector<float> widthCurve{1.f, 0.f};
  Color startColor = Color::white();
  Color endColor{1, 1, 1, 0};
  bool emitting = true;

  void Clear();
  int positionCount() const { return _count; }

  void Awake() override;
  void OnEnable() override;
  void LateUpdate() override;
  bool WorldBounds(Vec2& min, Vec2& max) override;
  void Render(RenderContext& ctx) override;
  unsigned frameCalls() const override { return kLateUpdate; }

  static constexpr int kCapacity = 256;

 private:
  struct Point {
    Vec2 p;
    double t;
  };
  const Point& At(int i) const { return _points[(size_t)((_head + i) % kCapacity)]; }  // 0 = oldest
  void Push(Vec2 p, double t);
  float WidthAt(float age01) const;
  std::vector<Point> _points;
  int _head = 0, _count = 0;
};

}  // namespace engine
