/*
 * Gives the scene index its starting value of 100.
 */
#include "game/flow/CacheScene.h"

int CacheScene::IdScene = 100;
