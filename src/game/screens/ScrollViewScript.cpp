/*
 * Clamps the content's vertical position in one step, without easing; min and max may come in
 * either order, and an absent content is skipped.
 */
#include "game/screens/ScrollViewScript.h"

#include <algorithm>

#include "engine/core/Registry.h"
#include "engine/ui/Widgets.h"

using namespace engine;

void ScrollViewScript::Update() {
  UIRect* c = content.get();
  if (!c) return;
  c->anchoredPosition.y = std::clamp(c->anchoredPosition.y, std::min(min, max), std::max(min, max));
}

FB_REGISTER_COMPONENT(ScrollViewScript) {
  t.Field("content", &ScrollViewScript::content);
  t.Field("min", &ScrollViewScript::min);
  t.Field("max", &ScrollViewScript::max);
}
