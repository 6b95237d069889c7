#pragma once
// Orthographic cameras. A camera looks down the depth axis from its object's position;
// orthographicSize is half the visible height in world units; rect is the normalised viewport on
// the screen (x, y from the bottom-left, width, height). Cameras draw in depth order, each into
// its viewport, clearing it first with backgroundColor when clearFlags says so.
//
// Screen points are canvas pixels with the origin at the bottom-left, y up (the letterboxed game
// area of the window or the off-screen picture); viewport points are 0..1 across the camera's
// rect; z carries the depth distance from the camera.
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

enum class CameraClearFlags { SolidColor = 0, Nothing = 1 };

// The projection of one camera, without the scene object (usable on its own and in tests).
struct CameraProjection {
  Vec3 position;
  float orthographicSize = 5;
  Rect rect{0, 0, 1, 1};
  float screenWidth = 1920, screenHeight = 1080;

  float viewportWidth() const { return rect.width * screenWidth; }
  float viewportHeight() const { return rect.height * screenHeight; }
  float aspect() const { return viewportHeight() > 0 ? viewportWidth() / viewportHeight() : 1.f; }
  float halfHeight() const { return orthographicSize; }
  float halfWidth() const { return orthographicSize * aspect(); }
  // Screen pixels per world unit.
  float pixelsPerUnit() const { return orthographicSize > 0 ? viewportHeight() / (2 * orthographicSize) : 0; }

  Vec3 WorldToViewportPoint(Vec3 p) const;
  Vec3 ViewportToWorldPoint(Vec3 v) const;
  Vec3 WorldToScreenPoint(Vec3 p) const;
  Vec3 ScreenToWorldPoint(Vec3 s) const;
  Vec3 ViewportToScreenPoint(Vec3 v) const;
  Vec3 ScreenToViewportPoint(Vec3 s) const;
};

class Camera : public Component {
 public:
  float orthographicSize = 5;
  Rect rect{0, 0, 1, 1};
  float depth = 0;
  Color backgroundColor{0.53f, 0.78f, 0.92f, 1};
  CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
  int cullingMask = -1;  // object layers drawn (bit per layer)
  bool orthographic = true;

  // The first enabled camera tagged "MainCamera", else the first enabled camera.
  static Camera* main();
  // Enabled cameras in drawing order (depth, then enabling order).
  static const std::vector<Camera*>& allCameras();

  CameraProjection projection() const;
  float aspect() const { return projection().aspect(); }
  Vec3 WorldToViewportPoint(Vec3 p) const { return projection().WorldToViewportPoint(p); }
  Vec3 ViewportToWorldPoint(Vec3 v) const { return projection().ViewportToWorldPoint(v); }
  Vec3 WorldToScreenPoint(Vec3 p) const { return projection().WorldToScreenPoint(p); }
  Vec3 ScreenToWorldPoint(Vec3 s) const { return projection().ScreenToWorldPoint(s); }
  Vec3 ViewportToScreenPoint(Vec3 v) const { return projection().ViewportToScreenPoint(v); }
  Vec3 ScreenToViewportPoint(Vec3 s) const { return projection().ScreenToViewportPoint(s); }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override { OnDisable(); }
  ~Camera() override;
  unsigned frameCalls() const override { return 0; }

 private:
  int _order = 0;
};

// The current screen (canvas) size in pixels; kept by the renderer.
struct Screen {
  static int width;
  static int height;
};

}  // namespace engine
