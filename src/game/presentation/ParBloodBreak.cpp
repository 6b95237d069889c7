/*
 * Lends a burst to a body part: Play parents it there, and the stopped callback or ResetPool
 * returns it to the parent recorded in Awake. bPlay marks it busy in between, and requests made
 * meanwhile are ignored.
 */
#include "game/presentation/ParBloodBreak.h"

#include "engine/core/Registry.h"

using namespace engine;

void ParBloodBreak::Awake() {
  if (!parBloodBreak) {
    if (auto* ps = GetComponent<ParticleSystem>()) parBloodBreak = ps->ref<ParticleSystem>();
  }
  _home = transform().parent();
}

void ParBloodBreak::Play(Transform* t) {
  if (bPlay || !t) return;
  bPlay = true;
  gameObject()->SetActive(true);
  transform().SetParent(t, false);
  // Set after the parenting, because local values are relative to the new parent.
  transform().SetLocalPosition(Vec3::zero());
  transform().SetLocalRotation(Quat::identity());
  if (auto* p = parBloodBreak.get()) p->Play();
}

void ParBloodBreak::OnParticleSystemStopped() {
  bPlay = false;
  // Back under the effect manager, so that it is not lost with a body part torn off later.
  transform().SetParent(_home);
}

void ParBloodBreak::Init(Color color) {
  if (auto* p = parBloodBreak.get()) {
    p->startColor = color;
    p->startColor2 = Color{-1, -1, -1, -1};
  }
}

void ParBloodBreak::ResetPool() {
  if (auto* p = parBloodBreak.get()) p->Clear();
  // Done here rather than left to the stopped callback, so a burst cut short is free at once.
  bPlay = false;
  transform().SetParent(_home);
  gameObject()->SetActive(false);
}

FB_REGISTER_COMPONENT(ParBloodBreak) {
  t.Field("parBloodBreak", &ParBloodBreak::parBloodBreak);
}
