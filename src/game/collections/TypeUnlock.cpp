/*
 * Registers the names Video and Coin for the unlock type's values.
 */
#include "game/collections/TypeUnlock.h"

#include "engine/core/Registry.h"

FB_REGISTER_ENUM(TypeUnlock, {{"Video", 0}, {"Coin", 1}})
