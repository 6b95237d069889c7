/*
 * Mounts the stored weapon in gun levels and aims it at the ragdoll during an attack. SynData and
 * CreateWeapon instantiate it, ResetGun puts it back at the hip with its volleys refilled, and
 * ActiveGun, reached through the PlayerSimulator hook, moves it to the aim pivot and starts its
 * firing task. From then until the next ResetGun, Update turns the pivot and keeps the hand
 * targets on the grips.
 */
#include "game/weapons/GunManager.h"

#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "game/flow/LevelData.h"
#include "game/flow/PlayerControlManager.h"
#include "game/pusher/PlayerSimulator.h"
#include "game/ragdoll/CollisionControl.h"
#include "game/ragdoll/PlayerMovement.h"
#include "game/screens/GUIManager.h"
#include "game/weapons/GunConnectIK.h"
#include "game/weapons/GunControl.h"

using namespace engine;

void GunManager::Awake() {
  if (!Instance) Instance = this;
  PlayerSimulator::activeGun = [](std::function<void()> a) {
    // Instance is read at each call, so the hook does not hold on to one manager.
    if (auto* g = Instance) g->ActiveGun(std::move(a));
  };
}

void GunManager::Start() { SynData(); }

void GunManager::OnDestroy() {
  // A second manager never became Instance, so its end must leave the hook of the first in place.
  if (Instance != this) return;
  Instance = nullptr;
  PlayerSimulator::activeGun = nullptr;
}

int GunManager::CurrentIndex() const {
  int i = LevelData::CurWeapon();
  // An empty list also gives 0, so the caller has to check for that before indexing, as Mount
  // does.
  return i >= 0 && i < static_cast<int>(weaponsData.size()) ? i : 0;
}

void GunManager::ReadMode() {
  auto* pcm = PlayerControlManager::Instance;
  // Without a control manager the level counts as not being a gun level.
  _bModeGun = pcm && pcm->modePlay == ModePlay::BreakCar && pcm->modeBreakCar == BreakCar::Gun;
  if (auto* b = buttonChangeWeapon.get()) b->SetActive(_bModeGun);
}

void GunManager::SynData() {
  ReadMode();
  if (!_bModeGun) {
    if (gunControl) Object::Destroy(gunControl->gameObject());
    gunControl = nullptr;
    return;
  }
  GrantFirstWeapon();
  // A weapon already mounted is kept; changing to another one goes through CreateWeapon.
  if (!gunControl) Mount(gunConnectIK && gunConnectIK->posGun ? gunConnectIK->posGun.get() : &transform());
}

void GunManager::GrantFirstWeapon() {
  // The stored flag makes this happen once. It must run before Mount, which reads the current
  // weapon that is set here.
  if (LevelData::bInitModeBreakCarGun() || weaponsData.empty()) return;
  LevelData::SetbInitModeBreakCarGun(true);
  LevelData::SetFlag(StoreKeys::Unlocked(weaponsData[0].pathName), true);
  if (auto* g = GUIManager::Instance) g->loadSkinWeapon.Invoke();
  LevelData::SetCurWeapon(0);
}

void GunManager::CreateWeapon() {
  if (gunControl) Object::Destroy(gunControl->gameObject());
  // Cleared before mounting, since Mount can fail and would leave the pointer on the destroyed
  // weapon.
  gunControl = nullptr;
  Mount(gunConnectIK && gunConnectIK->posGun ? gunConnectIK->posGun.get() : &transform());
}

void GunManager::Mount(Transform* parent) {
  if (weaponsData.empty()) return;
  const std::string& name = weaponsData[static_cast<size_t>(CurrentIndex())].pathName;
  const Template* t = Content::TryLoad("Gun/" + name);
  GameObject* go = t ? Content::Instantiate(*t, parent) : nullptr;
  GunControl* g = go ? go->GetComponent<GunControl>() : nullptr;
  // Covers both a template that does not load and one without a GunControl; in the second case the
  // new object is destroyed again.
  if (!g) {
    Log::Error("weapon template Gun/" + name + (go ? " has no GunControl" : " is missing"));
    if (go) Object::Destroy(go);
    return;
  }
  gunControl = g;
  // Keeps the refill that GunControl::ResetGun copies into countShot; a template count of 0
  // becomes 10 volleys.
  g->localCountShot = GunControl::VolleysOf(g->countShot);
  g->weaponName = name;
  go->transform.SetLocalPosition(Vec3::zero());
  go->transform.SetLocalRotation(Quat::identity());
  // The aim pivot takes the weapon when it fires: room for it now, not mid-flight.
  if (Transform* m = posGunInPivot.get()) m->gameObject()->ReserveChildren(1);
}

void GunManager::ResetGun() {
  if (gunConnectIK) {
    gunConnectIK->transform().SetRotation(Quat::identity());
    gunConnectIK->bHold = false;
  }
  // Ends the aiming, and lets ActiveGun accept its next call.
  _bUpdate = false;
  ReadMode();
  if (!_bModeGun) {
    // Outside gun levels the weapon is only hidden here, while SynData destroys it.
    if (gunControl) gunControl->gameObject()->SetActive(false);
    return;
  }
  // The first gun level reached by playing on (no new scene) grants the first weapon too.
  GrantFirstWeapon();
  if (!gunControl) CreateWeapon();
  // Checked again, because mounting may have failed.
  if (!gunControl) return;
  gunControl->gameObject()->SetActive(true);
  if (Transform* p = pivotGun.get()) p->SetRotation(Quat::identity());
  // Undoes the mirroring that Update applies when the gun points left.
  if (Transform* p = posGunInPivot.get()) p->SetLocalScale({1, 1, 1});
  gunControl->ResetGun();
  Transform& g = gunControl->transform();
  // Taken off the aim pivot, where ActiveGun put it, and then hung on the hip mount with a zeroed
  // local pose.
  g.SetParent(nullptr, true);
  g.SetLocalRotation(Quat::identity());
  if (gunConnectIK && gunConnectIK->posGun) g.SetParent(gunConnectIK->posGun.get(), false);
  g.SetLocalPosition(Vec3::zero());
  g.SetLocalRotation(Quat::identity());
}

void GunManager::ActiveGun(std::function<void()> action) {
  // A call during a running attack is ignored, and its action is dropped with it.
  if (_bUpdate || !gunControl) return;
  if (Transform* p = pivotGun.get()) p->SetRotation(Quat::identity());
  _bUpdate = true;
  auto* pcm = PlayerControlManager::Instance;
  PlayerMovement* pm = pcm ? pcm->playerMovement : nullptr;
  // The pivot follows this part, while the rounds are aimed at part 0 in GunControl::Attack.
  if (CollisionControl* root = pm ? pm->collisionControls[1] : nullptr)
    _target = Ref<Transform>(&root->transform(), root->gameObject()->aliveToken());
  // Started on the weapon rather than on this manager, so that the weapon's own ResetGun stops it.
  gunControl->StartTask(gunControl->IeShot(std::move(action)));
  Transform& g = gunControl->transform();
  g.SetParent(nullptr, true);
  if (Transform* m = posGunInPivot.get()) g.SetParent(m, false);
  g.SetLocalRotation(Quat::identity());
  g.SetLocalPosition(Vec3::zero());
  if (gunConnectIK) gunConnectIK->bHold = true;
  // Aims at once, so the hand targets are on the grips before the arms next reach for them.
  Update();
}

void GunManager::Update() {
  if (!_bUpdate) return;
  Transform* pivot = pivotGun.get();
  if (!pivot) return;
  // The pivot goes to the shoulder first, because the direction below is measured from it.
  if (gunConnectIK)
    if (Transform* r = gunConnectIK->root.get()) pivot->SetPosition(r->position());
  if (Transform* t = _target.get()) {
    Vec3 d = t->position() - pivot->position();
    float angle = Mathf::Atan2(d.y, d.x) * Mathf::Rad2Deg;
    // A target straight to the left gives 180 degrees, which would turn the weapon upside down;
    // the y scale of -1 below sets it upright.
    pivot->SetRotation(Quat::Euler(0, 0, angle));
    // Upright whichever way it points.
    if (Transform* m = posGunInPivot.get()) m->SetLocalScale({1, d.x < 0 ? -1.f : 1.f, 1});
  }
  // The grips hang on the turned weapon, so they are read after the pivot has moved.
  if (gunConnectIK && gunControl) {
    if (Transform* a = gunConnectIK->ikHandA.get())
      if (Transform* c = gunControl->connectA.get()) a->SetPosition(c->position());
    if (Transform* b = gunConnectIK->ikHandB.get())
      if (Transform* c = gunControl->connectB.get()) b->SetPosition(c->position());
  }
}

FB_REGISTER_COMPONENT(GunManager) {
  t.Field("pivotGun", &GunManager::pivotGun);
  t.Field("posGunInPivot", &GunManager::posGunInPivot);
  t.Field("weaponsData", &GunManager::weaponsData);
  t.Field("buttonChangeWeapon", &GunManager::buttonChangeWeapon);
}
