/*
 * Registers both play-mode enums under the names and numbers their header gives them.
 */
#include "game/flow/ModePlay.h"

#include "engine/core/Registry.h"

FB_REGISTER_ENUM(ModePlay, {{"Normal", 0}, {"BreakCar", 1}})
FB_REGISTER_ENUM(BreakCar, {{"Normal", 0}, {"Gun", 1}})
