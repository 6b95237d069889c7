/*
 * Answers effect requests from items prepared ahead of time. Awake gathers the streaks and bursts
 * from the children, runs the idle particle effects once and asks the pools to fill, so that a
 * later request only picks a free item and places it. Blood requests go through BloodPool, which
 * applies the player's setting, and the copy they get back is given a floor by LandOnGround.
 * ResetPool returns the explosions, pools, streaks and bursts to idle.
 */
#include "game/presentation/EffectManager.h"

#include <cmath>

#include "engine/core/Registry.h"
#include "engine/physics/Physics.h"
#include "game/flow/ComfortSettings.h"
#include "game/flow/PhysicsNames.h"
#include "game/hazards/EffectTnt.h"
#include "game/presentation/CreateObjectPooling.h"
#include "game/presentation/ParBloodBreak.h"
#include "game/presentation/ZoneEffect.h"

using namespace engine;

namespace {
// An active object is left alone, so an effect that is already playing is not cut off; an idle one
// ends up inactive again.
void Warm(GameObject* go) {
  if (go->activeSelf()) return;
  go->SetActive(true);
  // Every particle system of the effect (an explosion has several) sets up its buffers now.
  for (auto* ps : go->GetComponentsInChildren<ParticleSystem>(true)) {
    ps->Play();
    ps->Stop();
    ps->Clear();
  }
  go->SetActive(false);
}
// Drops and bits land on the ground below where they start rather than falling through it.
void LandOnGround(GameObject* go, Vec3 at) {
  if (!go) return;
  auto* ps = go->GetComponent<ParticleSystem>();
  if (!ps) return;
  RaycastHit hit;
  // The ray starts one unit above the effect, so a spawn point slightly sunk into the ground still
  // finds the surface, and it reaches 60 units. A miss switches off the floor left from the copy's
  // last use.
  ps->useFloor = Physics::Raycast({at.x, at.y + 1.f, 0}, {0, -1, 0}, 60.f, Layers::GroundMask, hit);
  if (ps->useFloor) ps->floorY = hit.point.y;
}
}  // namespace

// Both components are negated, so the angle points back against the hit: dir (0, -1), a blow going
// down, gives atan2(1, 0), which is 90 degrees, straight up.
float EffectManager::BloodAngle(Vec3 dir) { return Mathf::Atan2(-dir.y, -dir.x) * Mathf::Rad2Deg; }

void EffectManager::PlayDust(Vec3 pos) {
  if (auto* p = dusts.get()) p->_ChooseEffect(pos);
}

// The setting is read at every request, so a change applies from the next one without refilling a
// pool. Callers take null as a request to skip.
CreateObjectPooling* EffectManager::BloodPool(CreateObjectPooling* full) const {
  switch (ComfortSettings::blood()) {
    case BloodMode::Off: return nullptr;
    case BloodMode::Cartoon: return bloodsCartoon.get();
    case BloodMode::Full: break;
  }
  return full;
}

void EffectManager::PlayBlood(Vec3 pos, Transform* target, Vec3 dir) {
  if (auto* p = BloodPool(bloods.get())) LandOnGround(p->_ChooseEffect(pos, target, BloodAngle(dir)), pos);
}

void EffectManager::PlayBloodSaw(Vec3 pos, Transform* target, Vec3 dir) {
  if (auto* p = BloodPool(bloodSaw.get())) LandOnGround(p->_ChooseEffect(pos, target, BloodAngle(dir)), pos);
}

void EffectManager::PlayBloodBreak(Vec3 pos, Transform* target, float localAnlge) {
  if (auto* p = BloodPool(bloodsBreak.get())) LandOnGround(p->_ChooseEffectLocal(pos, target, localAnlge), pos);
}

void EffectManager::PlayGear(Vec3 pos) {
  if (auto* p = gears.get()) LandOnGround(p->_ChooseEffect(pos), pos);
}

void EffectManager::PlayerParSteam(Vec3 pos) {
  // ResetPool does not lower this flag, so the steam starts once in the manager's life.
  if (_bPlaySteam) return;
  _bPlaySteam = true;
  if (auto* s = parSteam.get()) {
    s->gameObject()->SetActive(true);
    s->transform().SetPosition(pos);
    s->Play();
  }
}

void EffectManager::PlayZoneEffect(Vec2 start, Vec2 target, float speed) {
  for (auto& r : zoneEffects) {
    ZoneEffect* z = r.get();
    // A streak is free by its own bPlay flag, not by whether its object is active.
    if (z && !z->bPlay) {
      z->Play(start, target, speed);
      return;
    }
  }
}

void EffectManager::Play1Tnt(int id, Vec3 pos, std::function<void()> a) {
  for (auto& r : id == 1 ? tnt1 : tnt3) {
    EffectTnt* e = r.get();
    // An inactive object is an idle explosion, so activating it below is what claims it. The
    // callback is moved only on the path that returns, so no later entry can receive an emptied
    // one.
    if (!e || e->gameObject()->activeSelf()) continue;
    e->gameObject()->SetActive(true);
    e->transform().SetPosition(pos);
    e->Play(std::move(a));
    return;
  }
}

// The cartoon pool is left out on purpose of its role: it keeps its own colours whatever blood
// colour is set.
void EffectManager::InitColor(Color color) {
  if (auto* p = bloods.get()) p->InitColor(color);
  if (auto* p = bloodSaw.get()) p->InitColor(color);
  if (auto* p = bloodsBreak.get()) p->InitColor(color);
  for (auto& r : parBloodBreaks)
    if (auto* b = r.get()) b->Init(color);
}

void EffectManager::ResetPool() {
  if (auto* s = parSteam.get()) s->Clear();
  for (auto* list : {&tnt1, &tnt3})
    for (auto& r : *list)
      if (auto* e = r.get()) e->gameObject()->SetActive(false);
  for (auto* p : {dusts.get(), bloods.get(), gears.get(), bloodSaw.get(), bloodsBreak.get(), bloodsCartoon.get()})
    if (p) p->ResetPool();
  for (auto& r : zoneEffects)
    if (auto* z = r.get()) z->Stop();
  for (auto& r : parBloodBreaks)
    if (auto* b = r.get()) b->ResetPool();
  if (auto* s = parSteam.get()) s->Clear();
}

void EffectManager::Awake() {
  // The first manager to wake keeps the slot, and OnDestroy empties it only for that one.
  if (!Instance) Instance = this;
  // Must come before the Warm calls: Warm skips active objects, and Play1Tnt would take an
  // explosion left active for a busy one.
  for (auto* list : {&tnt1, &tnt3})
    for (auto& r : *list)
      if (auto* e = r.get()) e->gameObject()->SetActive(false);
  zoneEffects.clear();
  for (auto* z : GetComponentsInChildren<ZoneEffect>(true)) zoneEffects.push_back(z->ref<ZoneEffect>());
  parBloodBreaks.clear();
  for (auto* b : GetComponentsInChildren<ParBloodBreak>(true)) parBloodBreaks.push_back(b->ref<ParBloodBreak>());
  // Streaks and bursts are set up now (trail and particle buffers), not at their first use.
  for (auto& z : zoneEffects) Warm(z->gameObject());
  for (auto* list : {&tnt1, &tnt3})
    for (auto& r : *list)
      if (auto* e = r.get()) Warm(e->gameObject());
  for (auto& b : parBloodBreaks) Warm(b->gameObject());
  if (auto* s = parSteam.get()) Warm(s->gameObject());
  // Each pool fills itself when it is first active; make sure they are ready even when a pool
  // object starts inactive.
  for (auto* p : {dusts.get(), bloods.get(), gears.get(), bloodSaw.get(), bloodsBreak.get(), bloodsCartoon.get()})
    if (p) p->khoitao();
}

void EffectManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

// zoneEffects and parBloodBreaks are not listed because Awake rebuilds them from the children.
FB_REGISTER_COMPONENT(EffectManager) {
  t.Field("dusts", &EffectManager::dusts);
  t.Field("bloods", &EffectManager::bloods);
  t.Field("gears", &EffectManager::gears);
  t.Field("bloodSaw", &EffectManager::bloodSaw);
  t.Field("bloodsBreak", &EffectManager::bloodsBreak);
  t.Field("bloodsCartoon", &EffectManager::bloodsCartoon);
  t.Field("parSteam", &EffectManager::parSteam);
  t.Field("tnt1", &EffectManager::tnt1);
  t.Field("tnt3", &EffectManager::tnt3);
  t.Operation("ResetPool", &EffectManager::ResetPool);
}
