/*
 * Moves the content's x toward the nearest end of its range in LateUpdate, and leaves it alone
 * when it is already inside.
 */
#include "game/screens/ScrollViewMap.h"

#include <algorithm>

#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/ui/Widgets.h"

using namespace engine;

void ScrollViewMap::LateUpdate() {
  UIRect* c = content.get();
  if (!c) return;
  float x = c->anchoredPosition.x;
  float target = std::clamp(x, std::min(minX, maxX), std::max(minX, maxX));
  // At 60 frames per second this is about 167 units a frame.
  float step = 10000.f * Time::deltaTime;
  if (x < target)
    x = std::min(target, x + step);
  else if (x > target)
    x = std::max(target, x - step);
  c->anchoredPosition.x = x;
}

FB_REGISTER_COMPONENT(ScrollViewMap) {
  t.Field("content", &ScrollViewMap::content);
  t.Field("minX", &ScrollViewMap::minX);
  t.Field("maxX", &ScrollViewMap::maxX);
}
