/*
 * Starts the slow motion on each entry, while the flag keeps the particles to the first one, even
 * when no particles are set.
 */
#include "game/hazards/CheckIntro.h"

#include "engine/core/Registry.h"
#include "engine/render/ParticleSystem.h"
#include "game/presentation/SlowMotionIntro.h"

using namespace engine;

void CheckIntro::OnTriggerEnter2D(Collider2D&) {
  if (!play) {
    play = true;
    if (auto* p = pars.get()) p->Play();
  }
  if (auto* s = SlowMotionIntro::Instance) s->startSlow();
}

FB_REGISTER_COMPONENT(CheckIntro) { t.Field("pars", &CheckIntro::pars); }
