/*
 * Turns by unscaled frame time, so a frame of 0.1 s turns it 10 degrees.
 */
#include "game/hazards/Rotate.h"

#include "engine/core/Registry.h"
#include "engine/core/Time.h"

using namespace engine;

void Rotate::Update() { transform().Rotate({0, 0, -100.f * Time::unscaledDeltaTime}); }

FB_REGISTER_COMPONENT(Rotate) {}
