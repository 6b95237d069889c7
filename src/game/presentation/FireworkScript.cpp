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
  if (auto* p = fireWork.get()) {
    p->gameObject()->SetActive(true);
    p->transform().SetPosition(transform().position());
    p->Clear();
    p->Play();
  }
  if (auto* s = SoundScript::Instance) s->playClip_fireWork();
}

void FireworkScript::ResetGO() {
  if (auto* p = fireWork.get()) p->gameObject()->SetActive(false);
}

FB_REGISTER_COMPONENT(FireworkScript) {
  t.Field("fireWork", &FireworkScript::fireWork);
  t.Operation("Play", &FireworkScript::Play);
  t.Operation("ResetGO", &FireworkScript::ResetGO);
}
