/*
 * Copies a sprite's bounds into max and min on Awake, then hides the sprite.
 */
#include "game/presentation/BGInit.h"

#include "engine/core/Registry.h"
#include "engine/render/SpriteRenderer.h"

using namespace engine;

void BGInit::Awake() {
  if (!spr) {
    if (auto* s = GetComponent<SpriteRenderer>()) spr = s->ref<SpriteRenderer>();
  }
  ReNewBound();
  if (auto* s = spr.get()) s->SetEnabled(false);
}

void BGInit::ReNewBound() {
  auto* s = spr.get();
  // Without a sprite, max and min keep the values they were given as fields.
  if (!s) return;
  Bounds b = s->bounds();
  max = {b.max().x, b.max().y};
  min = {b.min().x, b.min().y};
}

FB_REGISTER_COMPONENT(BGInit) {
  t.Field("spr", &BGInit::spr);
  t.Field("max", &BGInit::max);
  t.Field("min", &BGInit::min);
}
