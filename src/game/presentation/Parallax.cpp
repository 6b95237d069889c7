#include "game/presentation/Parallax.h"

#include "engine/core/Registry.h"
#include "game/presentation/CameraControl.h"

using namespace engine;

Vec2 Parallax::Place(Vec2 origin, Vec2 cam, Vec2 rest, Vec2 f) {
  return {origin.x + (cam.x - rest.x) * f.x, origin.y + (cam.y - rest.y) * f.y};
}

namespace {
// Where the layer's map stands: a bonus map is moved to the body after it starts.
Vec2 FrameOf(const Transform& t) {
  const Transform* parent = t.parent();
  return parent ? parent->position().xy() : Vec2{0, 0};
}
}  // namespace

void Parallax::Start() {
  _origin = transform().position().xy() - FrameOf(transform());
  _started = true;
}

void Parallax::LateUpdate() {
  auto* cc = CameraControl::Instance;
  if (!_started || !cc || !cc->posStart) return;
  // Laid out around the camera's rest point as if the map stood at the origin; a map placed
  // elsewhere (the bonus maps) carries its layers, and its rest point, with it.
  Vec2 frame = FrameOf(transform());
  Vec2 p = Place(_origin + frame, cc->transform().position().xy(), cc->posStart->position().xy() + frame, factor);
  Vec3 cur = transform().position();
  if (cur.x != p.x || cur.y != p.y) transform().SetPosition({p.x, p.y, cur.z});
}

FB_REGISTER_COMPONENT(Parallax) { t.Field("factor", &Parallax::factor); }
