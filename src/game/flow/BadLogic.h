#pragma once
// Process-wide flags of the game. They take their defaults when the process starts and keep
// their values across scene loads.

class BadLogic {
 public:
  static bool playing;       // an attempt is in flight (from the strike until it has ended)
  static bool pause;         // mirrors PauseGame / UnPauseGame
  static bool bLoading;      // the loading overlay is up
  static bool bLose;         // the last attempt failed
  static bool bShowVehicle;  // the vehicle shop is open
  // Constraints every character and vehicle body gets: z position and x/y rotation frozen
  // (8 + 16 + 32), so bodies move in the picture plane and turn about z only.
  static int RigidbodyConstraint;

  // A plain switch, not a counter: any UnPauseGame resumes the game.
  static void PauseGame();    // pause = true, time scale 0
  static void UnPauseGame();  // pause = false, time scale resumeTimeScale() (1 without it)

  // The time scale the game resumes at: filled by the slow-motion manager, so that a slow
  // motion held through a pause (the vehicle ride, the fan, the ultimate) is still in force after
  // it.
  static float (*resumeTimeScale)();
};
