#pragma once
// Play modes of a level: how the ragdoll is launched.

// How an attempt starts: the pusher strikes the standing ragdoll, or the ragdoll rides a vehicle.
enum class ModePlay : int { Normal = 0, BreakCar = 1 };

// Sub-mode of a vehicle level: the pusher only strikes, or strikes and then fires its gun.
enum class BreakCar : int { Normal = 0, Gun = 1 };
