/*
 * Sets off a particle effect at this component's position, with its sound, and hides it again on
 * ResetGO. Both methods need fireWork to be assigned.
 */
#include "game/presentation/FireworkScript.h"

#include "engine/core/Registry.h"
#include "game/presentation/SoundScript.h"

using namespace engine;

void FireworkScript::Awake() {
  if (!Instance) Instance = this;
}

void FireworkScript::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void FireworkScript::Play() {
  fireWork->gameObject()->SetActive(true);
  fireWork->transform().SetPosition(transform().position());
  // Particles left from an earlier play are removed, so the burst starts from nothing.
  fireWork->Clear();
  fireWork->Play();
  // The sound is skipped when no SoundScript is present.
  if (auto* s = SoundScript::Instance) s->playClip_fireWork();
}

void FireworkScript::ResetGO() {
  fireWork->gameObject()->SetActive(false);
}

FB_REGISTER_COMPONENT(FireworkScript) {
  t.Field("fireWork", &FireworkScript::fireWork);
  t.Require("fireWork");
  t.Operation("Play", &FireworkScript::Play);
  t.Operation("ResetGO", &FireworkScript::ResetGO);
}
