#pragma once
// What a level turret fires: arrows from a bow, homing rockets from a launcher, or straight
// rounds from a gun (one per barrel).
enum class ObjectType { None = 0, Bow = 1, Rocket = 2, Ammo = 3 };
