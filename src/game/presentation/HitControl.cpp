#include "game/presentation/HitControl.h"

#include "engine/core/Registry.h"

using namespace engine;

void HitControl::OnEnable() {
  if (auto* p = pars.get()) {
    // A fresh start even when the last play was cut short by a reset.
    p->Stop();
    p->Clear();
    p->Play();
  }
}

void HitControl::OnDisable() {
  if (auto* p = pars.get()) p->Clear();
}

void HitControl::OnParticleSystemStopped() {
  GameObject* go = gameObject();
  go->transform.SetParent(nullptr);
  go->SetActive(false);
}

FB_REGISTER_COMPONENT(HitControl) { t.Field("pars", &HitControl::pars); }
