#pragma once
// How a collection item (a skin, a weapon, a vehicle) is unlocked: by a rewarded video or coins.
enum class TypeUnlock : int { Video = 0, Coin = 1 };
