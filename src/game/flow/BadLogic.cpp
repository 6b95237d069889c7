/*
 * Holds the game's shared flags, and pauses by setting the engine's time scale to 0; resuming uses
 * 1 when resumeTimeScale is null.
 */
#include "game/flow/BadLogic.h"

#include "engine/core/Time.h"

bool BadLogic::playing = false;
bool BadLogic::pause = false;
bool BadLogic::bLoading = false;
bool BadLogic::bLose = false;
bool BadLogic::bShowVehicle = false;
int BadLogic::RigidbodyConstraint = 56;
float (*BadLogic::resumeTimeScale)() = nullptr;

void BadLogic::PauseGame() {
  pause = true;
  engine::Time::timeScale = 0.0f;
}

void BadLogic::UnPauseGame() {
  pause = false;
  engine::Time::timeScale = resumeTimeScale ? resumeTimeScale() : 1.0f;
}
