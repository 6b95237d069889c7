/*
 * Keeps a jump flag and an idle flag beside an animator: Start clears both and restarts the
 * animator from its bound state, and entering the idle stance drops a pending jump.
 */
#include "game/pusher/SimulatorControl.h"

#include "engine/anim/Animator.h"

using namespace engine;

void SimulatorControl::Start() {
  _bJump = false;
  _bIdle = false;
  if (auto* a = animator.get()) {
    a->SetEnabled(true);
    a->Rebind();
  }
}

void SimulatorControl::Jump() { _bJump = true; }

// Leaving the stance switches the whole animator off, and in this class Start is what switches it
// on again.
void SimulatorControl::ToIdleCar(bool b) {
  if (b) {
    _bJump = false;
    _bIdle = true;
    if (auto* a = animator.get()) a->SetInteger("Idle", 1);
  } else {
    _bIdle = false;
    if (auto* a = animator.get()) a->SetEnabled(false);
  }
}

void SimulatorControl::SyncTarget() {
  if (target && tSync) tSync->SetRotation(target->rotation());
}

FB_REGISTER_COMPONENT(SimulatorControl) {
  t.Field("target", &SimulatorControl::target);
  t.Field("tSync", &SimulatorControl::tSync);
  t.Field("animator", &SimulatorControl::animator);
  t.Field("fSmoothness", &SimulatorControl::fSmoothness);
  t.Operation("Jump", &SimulatorControl::Jump);
  t.Operation("SyncTarget", &SimulatorControl::SyncTarget);
}
