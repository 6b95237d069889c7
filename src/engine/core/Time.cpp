/*
 * Defines the storage for the engine's shared clock values and a Reset that puts them back to
 * their starting state.
 */
#include "engine/core/Time.h"

namespace engine {

float Time::deltaTime = 0;
float Time::unscaledDeltaTime = 0;
float Time::timeScale = 1;
float Time::fixedDeltaTime = 0.02f;
float Time::maximumDeltaTime = 1.f / 3.f;
double Time::time = 0;
double Time::unscaledTime = 0;
double Time::realtimeSinceStartup = 0;
int64_t Time::frameCount = 0;
bool Time::inFixedTimeStep = false;
int Time::targetFrameRate = -1;
bool Time::screenNeverSleep = false;

// Repeats the initial values above by hand, so a changed default must be entered in both places.
void Time::Reset() {
  deltaTime = 0;
  unscaledDeltaTime = 0;
  timeScale = 1;
  fixedDeltaTime = 0.02f;
  maximumDeltaTime = 1.f / 3.f;
  time = 0;
  unscaledTime = 0;
  realtimeSinceStartup = 0;
  frameCount = 0;
  inFixedTimeStep = false;
  targetFrameRate = -1;
  screenNeverSleep = false;
}

}  // namespace engine
