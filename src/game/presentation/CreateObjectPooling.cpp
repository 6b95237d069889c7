/*
 * Keeps a fixed number of instances of one template and hands them out as effects. Awake fills the
 * pool once; each _ChooseEffect variant takes the first idle instance, places it and switches it
 * on. No call is needed to give one back: an instance is free again as soon as it is inactive in
 * the hierarchy. When none is free the caller gets null, as the pool does not grow.
 */
#include "game/presentation/CreateObjectPooling.h"

#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/render/ParticleSystem.h"

using namespace engine;

void CreateObjectPooling::Awake() { khoitao(); }

void CreateObjectPooling::khoitao() {
  if (_filled) return;
  // Set before loading, so that a failed load is neither retried nor logged again by a later call.
  _filled = true;
  if (pref.empty() || maxnumOb <= 0) return;
  const Template* t = Content::TryLoad(pref);
  if (!t) {
    Log::Error("effect pool '" + gameObject()->Path() + "': CreateObjectPooling.pref \"" + pref +
               "\" does not load; the pool stays empty");
    return;
  }
  objectsPool.clear();
  objectsPool.reserve((size_t)maxnumOb);
  for (int i = 0; i < maxnumOb; ++i) {
    GameObject* go = Content::Instantiate(*t, &transform());
    go->name += std::to_string(i);
    // Switched on once and off again, so that its set-up (particle buffers, sprite look-up)
    // happens now rather than at its first hit.
    go->SetActive(true);
    go->SetActive(false);
    objectsPool.push_back(go->ref());
  }
}

GameObject* CreateObjectPooling::Take() {
  for (auto& r : objectsPool) {
    GameObject* go = r.get();
    if (go && !go->IsDestroyPending() && !go->activeInHierarchy()) return go;
  }
  return nullptr;
}

GameObject* CreateObjectPooling::_ChooseEffect(Vec3 pos) {
  GameObject* go = Take();
  if (!go) return nullptr;
  go->transform.SetParent(nullptr);
  go->transform.SetPosition(pos);
  // Switched on last, so that whatever starts on activation already finds the effect in its place.
  go->SetActive(true);
  return go;
}

GameObject* CreateObjectPooling::_ChooseEffect(Vec3 pos, Transform* target) {
  GameObject* go = Take();
  if (!go) return nullptr;
  go->transform.SetPosition(pos);
  go->transform.SetParent(target);
  go->SetActive(true);
  return go;
}

GameObject* CreateObjectPooling::_ChooseEffect(Vec3 pos, Transform* target, float angle) {
  GameObject* go = Take();
  if (!go) return nullptr;
  go->transform.SetPosition(pos);
  go->transform.SetParent(target);
  // The angle is absolute here; _ChooseEffectLocal applies it relative to target instead.
  go->transform.SetRotation(Quat::Euler(0, 0, angle));
  go->SetActive(true);
  return go;
}

GameObject* CreateObjectPooling::_ChooseEffectLocal(Vec3 pos, Transform* target, float angle) {
  GameObject* go = Take();
  if (!go) return nullptr;
  go->transform.SetPosition(pos);
  go->transform.SetParent(target);
  go->transform.SetLocalRotation(Quat::Euler(0, 0, angle));
  go->SetActive(true);
  return go;
}

void CreateObjectPooling::InitColor(Color color) {
  for (auto& r : objectsPool) {
    GameObject* go = r.get();
    if (!go) continue;
    // Idle instances are switched off, so the search has to include inactive objects.
    if (auto* ps = go->GetComponentInChildren<ParticleSystem>(true)) {
      ps->startColor = color;
      ps->startColor2 = Color{-1, -1, -1, -1};
    }
  }
}

void CreateObjectPooling::ResetPool() {
  for (auto& r : objectsPool) {
    GameObject* go = r.get();
    // Tests the object's own switch, unlike Take, so an instance left on under an inactive parent
    // is detached and switched off too.
    if (!go || !go->activeSelf()) continue;
    go->transform.SetParent(nullptr);
    go->SetActive(false);
  }
}

int CreateObjectPooling::activeCount() const {
  int n = 0;
  for (auto& r : objectsPool)
    if (auto* go = r.get(); go && go->activeInHierarchy()) ++n;
  return n;
}

FB_REGISTER_COMPONENT(CreateObjectPooling) {
  t.Field("pref", &CreateObjectPooling::pref);
  t.Field("maxnumOb", &CreateObjectPooling::maxnumOb);
  t.Operation("ResetPool", &CreateObjectPooling::ResetPool);
}
