/*
 * Swaps the sprite of a button's image to match a status.
 */
#include "game/screens/ButtonTwoSprite.h"

#include "engine/core/Registry.h"
#include "engine/ui/Widgets.h"

using namespace engine;

void ButtonTwoSprite::_Status(bool status) {
  Image* img = image.get();
  if (!img) img = GetComponent<Image>();
  size_t i = status ? 0 : 1;
  // With no image, or too few sprites in the list, the current look stays.
  if (img && i < sprs.size()) img->sprite = sprs[i];
}

FB_REGISTER_COMPONENT(ButtonTwoSprite) {
  t.Field("sprs", &ButtonTwoSprite::sprs);
  t.Field("image", &ButtonTwoSprite::image);
  t.Operation("_Status", &ButtonTwoSprite::_StatusI);
}
