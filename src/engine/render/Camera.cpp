/*
 * Keeps the list of enabled cameras and converts points between world, viewport and screen space.
 * Cameras join the shared list when enabled and leave it when disabled or destroyed; allCameras
 * sorts it in place, and main picks from it. The conversions run on a snapshot that projection()
 * fills from the camera and the current screen size. The closing part lets content set the
 * camera's fields.
 */
#include "engine/render/Camera.h"

#include <algorithm>

#include "engine/core/Registry.h"

namespace engine {

int Screen::width = 1920;
int Screen::height = 1080;

namespace {
std::vector<Camera*>& Cameras() {
  static std::vector<Camera*> v;
  return v;
}
int g_enableCounter = 0;
}  // namespace

// The camera's position maps to 0.5: with a half width of 8 and the camera at x 2, a point at x 6
// gives 4 / 16 + 0.5 = 0.75. A zero extent yields the centre instead of dividing by zero.
Vec3 CameraProjection::WorldToViewportPoint(Vec3 p) const {
  float hw = halfWidth(), hh = halfHeight();
  return {hw > 0 ? (p.x - position.x) / (2 * hw) + 0.5f : 0.5f, hh > 0 ? (p.y - position.y) / (2 * hh) + 0.5f : 0.5f,
          p.z - position.z};
}

Vec3 CameraProjection::ViewportToWorldPoint(Vec3 v) const {
  return {position.x + (v.x - 0.5f) * 2 * halfWidth(), position.y + (v.y - 0.5f) * 2 * halfHeight(),
          position.z + v.z};
}

// rect is in fractions of the screen: x 0.5 on a 1920 wide screen starts at 960.
Vec3 CameraProjection::ViewportToScreenPoint(Vec3 v) const {
  return {rect.x * screenWidth + v.x * viewportWidth(), rect.y * screenHeight + v.y * viewportHeight(), v.z};
}

Vec3 CameraProjection::ScreenToViewportPoint(Vec3 s) const {
  float vw = viewportWidth(), vh = viewportHeight();
  return {vw > 0 ? (s.x - rect.x * screenWidth) / vw : 0.f, vh > 0 ? (s.y - rect.y * screenHeight) / vh : 0.f, s.z};
}

Vec3 CameraProjection::WorldToScreenPoint(Vec3 p) const { return ViewportToScreenPoint(WorldToViewportPoint(p)); }
Vec3 CameraProjection::ScreenToWorldPoint(Vec3 s) const { return ViewportToWorldPoint(ScreenToViewportPoint(s)); }

CameraProjection Camera::projection() const {
  CameraProjection p;
  p.position = gameObject() ? transform().position() : Vec3{};
  p.orthographicSize = orthographicSize;
  p.rect = rect;
  p.screenWidth = (float)Screen::width;
  p.screenHeight = (float)Screen::height;
  return p;
}

void Camera::OnEnable() {
  // A new number on each enable puts a re-enabled camera after others of equal depth.
  _order = ++g_enableCounter;
  auto& v = Cameras();
  if (std::find(v.begin(), v.end(), this) == v.end()) v.push_back(this);
}

void Camera::OnDisable() {
  auto& v = Cameras();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

// Leaves no dangling pointer in the list; removing an absent camera does nothing.
Camera::~Camera() { Camera::OnDisable(); }

// Lowest depth first, ties by enable order. The result is the live list, so enabling or disabling
// a camera while iterating can invalidate iterators.
const std::vector<Camera*>& Camera::allCameras() {
  auto& v = Cameras();
  // Insertion sort: a handful of cameras, nearly always in order already, and no allocation.
  for (size_t i = 1; i < v.size(); ++i) {
    Camera* c = v[i];
    size_t j = i;
    while (j > 0 && (v[j - 1]->depth > c->depth || (v[j - 1]->depth == c->depth && v[j - 1]->_order > c->_order))) {
      v[j] = v[j - 1];
      --j;
    }
    v[j] = c;
  }
  return v;
}

// A tagged camera wins over an earlier untagged one; null if none is active.
Camera* Camera::main() {
  auto& v = Cameras();
  Camera* first = nullptr;
  for (Camera* c : v) {
    if (!c->isActiveAndEnabled()) continue;
    if (c->gameObject()->CompareTag("MainCamera")) return c;
    if (!first) first = c;
  }
  return first;
}

}  // namespace engine

// The viewport rectangle in content: [x, y, width, height].
template <>
struct engine::FieldCodec<engine::Rect> {
  static const char* Name() { return "rect"; }
  // On failure out stays untouched and err says why.
  static bool Read(const Json& j, Rect& out, LoadContext&, std::string& err) {
    if (!j.is_array() || j.size() != 4) {
      err = "expected [x, y, width, height], got " + JsonTypeName(j);
      return false;
    }
    for (auto& v : j)
      if (!v.is_number()) {
        err = "expected numbers in [x, y, width, height]";
        return false;
      }
    out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j[3].get<float>()};
    return true;
  }
};

namespace engine {

FB_REGISTER_ENUM(CameraClearFlags, {{"SolidColor", 0}, {"Nothing", 1}, {"Depth", 1}})

FB_REGISTER_COMPONENT(Camera) {
  t.Field("orthographicSize", &Camera::orthographicSize);
  t.Field("rect", &Camera::rect);
  t.Field("depth", &Camera::depth);
  t.Field("backgroundColor", &Camera::backgroundColor);
  t.Field("clearFlags", &Camera::clearFlags);
  t.Field("cullingMask", &Camera::cullingMask);
  t.Field("orthographic", &Camera::orthographic);
}

}  // namespace engine
