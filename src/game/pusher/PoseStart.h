#pragma once
// The pusher's strike pose. Also the index of the pose's animation layer, of its damage list on
// the attempt controller and of its pose record in the skin container.
enum class PoseStart : int { KickA = 0, BoxingA = 1, KickB = 2, BoxingB = 3, KickC = 4 };

// The pose's name as stored in keys ("KickA"...); empty for a value outside the five poses.
const char* PoseStartName(PoseStart p);
