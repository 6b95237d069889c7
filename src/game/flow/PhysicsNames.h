#pragma once
// Physics layers, tags and sorting layers that content and code agree on. Generated from
// content/gen/physics_names.json by content/gen/gen_physics_names.py: edit the table, not this file.

namespace Layers {
inline constexpr int Default = 0;
inline constexpr int IgnoreRaycast = 2;
inline constexpr int Projectile = 7;
inline constexpr int RagdollPart = 8;
inline constexpr int VehicleHurt = 9;
inline constexpr int VehicleSpent = 10;
inline constexpr int Ground = 11;
inline constexpr int Pusher = 12;
inline constexpr int Blade = 13;
inline constexpr int Blade2 = 14;
inline constexpr int LimpZone = 15;
inline constexpr int Heavy = 19;
// Ray casts against the ground use this mask.
inline constexpr int GroundMask = 1 << Ground;
inline constexpr int All[] = {Default, IgnoreRaycast, Projectile, RagdollPart, VehicleHurt, VehicleSpent, Ground, Pusher, Blade, Blade2, LimpZone, Heavy};
}  // namespace Layers

namespace Tags {
inline constexpr const char* Head = "Head";
inline constexpr const char* WindZone = "WindZone";
inline constexpr const char* Box = "BOX";
inline constexpr const char* Player = "Player";
inline constexpr const char* TriggerVehicle = "TriggerVehicle";
inline constexpr const char* MainCamera = "MainCamera";
}  // namespace Tags

namespace SortingLayers {
inline constexpr const char* Background = "Background";
inline constexpr const char* Default = "Default";
inline constexpr const char* Player = "Player";
inline constexpr const char* Enemy = "Enemy";
inline constexpr const char* Vehicle = "Vehicle";
inline constexpr const char* Foreground = "Foreground";
inline constexpr const char* UI = "UI";
inline constexpr const char* All[] = {Background, Default, Player, Enemy, Vehicle, Foreground, UI};
}  // namespace SortingLayers
