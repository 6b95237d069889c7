/*
 * Scales a sprite to fill the main camera's view, 0.05 real seconds after Start and again whenever
 * Apply is called.
 */
#include "game/presentation/BackgroundAutoScale.h"

#include "engine/core/Registry.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"

using namespace engine;

void BackgroundAutoScale::Start() { StartTask(Delayed()); }

Task BackgroundAutoScale::Delayed() {
  co_await WaitRealSeconds(0.05f);
  Apply();
}

void BackgroundAutoScale::Apply() {
  auto* sr = GetComponent<SpriteRenderer>();
  if (!sr) return;
  // Measured at unit scale, so that a repeated call does not build on the previous stretch.
  transform().SetLocalScale(Vec3{1, 1, 1});
  Bounds b = sr->bounds();
  float w = b.size().x, h = b.size().y;
  Camera* cam = Camera::main();
  if (!cam || w <= 0 || h <= 0) return;
  float s = cam->orthographicSize;
  CameraProjection pr = cam->projection();
  float W = pr.screenWidth, H = pr.screenHeight;
  if (H <= 0) return;
  Vec3 scale = transform().localScale();
  if (!noneX) {
    // The view is 2 * s high. With s 5, a 1920 by 1080 screen and a sprite 4 wide, x becomes about
    // 4.44.
    scale.x = (2 * s / H) * W / w;
    xWidth = scale;
  }
  if (!noneY) {
    scale.y = 2 * s / h;
    yHeight = scale;
  }
  transform().SetLocalScale(scale);
}

FB_REGISTER_COMPONENT(BackgroundAutoScale) {
  t.Field("noneX", &BackgroundAutoScale::noneX);
  t.Field("noneY", &BackgroundAutoScale::noneY);
}
