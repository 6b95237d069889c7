/*
 * Registers the JointBreak component and binds its break flag by name.
 */
#include "game/ragdoll/JointBreak.h"

#include "engine/core/Registry.h"

FB_REGISTER_COMPONENT(JointBreak) { t.Field("bBreak", &JointBreak::bBreak); }
