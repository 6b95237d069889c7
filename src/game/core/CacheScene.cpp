/*
 * Defines the process-wide scene index, which starts at 100.
 */
#include "game/core/CacheScene.h"

int CacheScene::IdScene = 100;
