/*
 * Gives this object's children random points and angles inside the rectangles and hides those left
 * without one.
 */
#include "game/presentation/RadomBackground.h"

#include "engine/core/Random.h"
#include "engine/core/Registry.h"

using namespace engine;

void RadomBackground::RandomBg(const std::vector<Vec2>& min, const std::vector<Vec2>& max, int numberObject) {
  GameObject* go = gameObject();
  size_t n = go->childCount();
  // A zero numberObject would divide by zero below; the children then stay as they are.
  if (n == 0 || numberObject <= 0) return;
  size_t rects = std::min(min.size(), max.size());
  for (size_t i = 0; i < n; ++i) {
    GameObject* ch = go->childAt(i);
    // With numberObject 3, children 0 to 2 use rectangle 0 and children 3 to 5 rectangle 1.
    size_t j = i / static_cast<size_t>(numberObject);
    if (j < rects) {
      Vec3 p = ch->transform.position();
      float x = Random::Range(min[j].x, max[j].x);
      float y = Random::Range(min[j].y, max[j].y);
      ch->transform.SetPosition({x, y, p.z});
      Vec3 e = ch->transform.eulerAngles();
      e.z = static_cast<float>(Random::Range(0, 360));
      ch->transform.SetEulerAngles(e);
      ch->SetActive(true);
    } else {
      ch->SetActive(false);
    }
  }
}

FB_REGISTER_COMPONENT(RadomBackground) {}
