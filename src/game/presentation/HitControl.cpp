#include "game/presentation/HitControl.h"

#include "engine/core/Registry.h"

using namespace engine;

void HitControl::OnEnable() {
  if (auto* p = pars.get()) {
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
