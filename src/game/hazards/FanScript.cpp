/*
 * Trigger callbacks set a flag and release or freeze the body, and FixedUpdate spins it while the
 * flag is set.
 */
#include "game/hazards/FanScript.h"

#include "engine/core/Registry.h"
#include "engine/physics/Physics.h"
#include "game/hazards/HazardCalls.h"

using namespace engine;

void FanScript::Awake() {
  rg2d = GetComponent<Rigidbody>();
  _bInBox = false;
  if (rg2d) rg2d->isKinematic = true;
}

void FanScript::OnTriggerStay(Collider& other) {
  if (_bInBox || !Hazards::IsBox(other)) return;
  _bInBox = true;
  if (rg2d) rg2d->isKinematic = false;
}

// Leaving one box clears the flag even if another still overlaps; the next stay callback from that
// one sets it again.
void FanScript::OnTriggerExit(Collider& other) {
  if (!Hazards::IsBox(other)) return;
  _bInBox = false;
  if (rg2d) rg2d->isKinematic = true;
}

void FanScript::FixedUpdate() {
  // Set anew each step, so drag or contacts cannot wear the spin down.
  if (_bInBox && rg2d) rg2d->SetAngularVelocity({0, 0, static_cast<float>(fspeed)});
}

// A fan switched off inside a box comes back at rest until a stay callback arrives.
void FanScript::OnDisable() {
  _bInBox = false;
  if (rg2d) rg2d->isKinematic = true;
}

FB_REGISTER_COMPONENT(FanScript) {
  t.Field("fspeed", &FanScript::fspeed);
  t.RequireComponent<Rigidbody>("the fan spins its own body");
}
