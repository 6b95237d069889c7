#pragma once
// Frame and physics time. Written by the frame loop; timeScale and fixedDeltaTime are set by the
// game (the game keeps fixedDeltaTime at 0.02 x timeScale so physics takes 50 steps per real
// second at any time scale).
#include <cstdint>

namespace engine {

struct Time {
  // Game seconds of this frame: min(real frame, maximumDeltaTime) x timeScale. Inside a fixed
  // step it reads fixedDeltaTime.
  static float deltaTime;
  static float unscaledDeltaTime;  // real seconds of this frame
  static float timeScale;          // 0 pauses game time
  static float fixedDeltaTime;     // game seconds per physics step
  static float maximumDeltaTime;   // cap of one frame's game advance (before scaling)
  static double time;              // game seconds since start (scaled)
  static double unscaledTime;      // real seconds since start, as seen by the frame loop
  static double realtimeSinceStartup;
  static int64_t frameCount;
  static bool inFixedTimeStep;
  static int targetFrameRate;      // informational on desktop
  static bool screenNeverSleep;

  // Back to the defaults (tests and a fresh engine).
  static void Reset();
};

}  // namespace engine
