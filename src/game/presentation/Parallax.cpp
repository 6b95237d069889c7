#include "game/presentation/Parallax.h"

#include "engine/core/Registry.h"
#include "game/presentation/CameraControl.h"

using namespace engine;

Vec2 Parallax::Place(Vec2 origin, Vec2 cam, Vec2 rest, Vec2 f) {
  return {origin.x + (cam.x - rest.x) * f.x, origin.y + (cam.y - rest.y) * f.y};
}

void Parallax::Start() {
  _origin = transform().position().xy();
  _started = true;
}

void Parallax::LateUpdate() {
  auto* cc = CameraControl::Instance;
  if (!_started || !cc || !cc->posStart) return;
  Vec2 p = Place(_origin, cc->transform().position().xy(), cc->posStart->position().xy(), factor);
  Vec3 cur = transform().position();
  if (cur.x != p.x || cur.y != p.y) transform().SetPosition({p.x, p.y, cur.z});
}

FB_REGISTER_COMPONENT(Parallax) { t.Field("factor", &Parallax::factor); }
