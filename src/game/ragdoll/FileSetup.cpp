/*
 * Registers the colour pair so it can be set by name.
 */
#include "game/ragdoll/FileSetup.h"

FB_REGISTER_COMPONENT(FileSetup) { t.Field("colorNormal", &FileSetup::colorNormal); }
