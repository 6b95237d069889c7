/*
 * Turns a turret toward its target and sets off its firing once the target is in range. Update
 * aims and calls Shot, inherited from Gun; Attack handles one shot at one body part, and for Ammo
 * hands each barrel to IeBarrel. Projectiles come from BulletContainer, whose pools for this
 * turret's type are started from Start. _bSync holds back aiming until IeSync's wait is over, and
 * _bShot blocks a second trigger until ResetShot clears it.
 */
#include "game/weapons/BowScript.h"

#include <cmath>

#include "engine/core/Events.h"
#include "engine/core/Registry.h"
#include "game/flow/LevelData.h"
#include "game/flow/MapConfigScript.h"
#include "game/flow/PlayerControlManager.h"
#include "game/presentation/CameraControl.h"
#include "game/ragdoll/CollisionControl.h"
#include "game/ragdoll/PlayerMovement.h"
#include "game/weapons/Bullet.h"
#include "game/weapons/BulletContainer.h"

using namespace engine;

namespace {
constexpr int kParts = 14;

Vec3 Unit3(Vec3 d) {
  float m = d.magnitude();
  // A zero vector stays zero instead of being divided by its length.
  return m > 0 ? d * (1.f / m) : Vec3::zero();
}
}  // namespace

// Gives null when there is no player, the id is out of range or the slot is empty, so each caller
// has to test the result.
Transform* BowScript::Part(int id) const {
  auto* pcm = PlayerControlManager::Instance;
  PlayerMovement* body = pcm ? pcm->playerMovement : nullptr;
  if (!body || id < 0 || id >= static_cast<int>(body->collisionControls.size())) return nullptr;
  CollisionControl* c = body->collisionControls[static_cast<size_t>(id)];
  return c ? &c->transform() : nullptr;
}

void BowScript::Start() {
  // A second run would register the reset action again and start a second IeSync.
  if (_started) return;
  _started = true;
  // A bow uses 0.2 whatever timerShot its template gives; the other types keep their own value.
  if (objectType == ObjectType::Bow) timerShot = 0.2f;
  // Keeps the configured number of shots, which ResetShot puts back.
  localCountShot = countShot;
  if (auto* map = GetComponentInParent<MapConfigScript>()) {
    _map = map->ref<MapConfigScript>();
    _resetAction = map->RegisterAction([this] { ResetGun(); });
  }
  bMuteSound = LevelData::MuteSound();
  if (!ads.get())
    if (auto* a = GetComponentInChildren<AudioSource>(true)) ads = a->ref<AudioSource>();
  if (auto* bc = BulletContainer::Instance) bc->RegisterBullet(objectType);
  StartTask(IeSync());
}

void BowScript::OnDestroy() {
  // The registered action holds a bare pointer to this turret, so it must not outlive it.
  if (auto* map = _map.get()) map->RemoveAction(_resetAction);
}

Task BowScript::IeSync() {
  co_await WaitSeconds(1.f);
  target = Part(0) ? Ref<Transform>(Part(0), Part(0)->gameObject()->aliveToken()) : Ref<Transform>();
  _bSync = true;
}

void BowScript::Update() {
  if (!_bSync) return;
  // Part 1 stands in when part 0 was missing at the end of IeSync's wait or has gone since.
  if (!target.get())
    if (Transform* root = Part(1)) target = Ref<Transform>(root, root->gameObject()->aliveToken());
  Transform* t = target.get();
  if (!t) return;
  Vec3 d = t->position() - transform().position();
  // The turret's own x axis ends up pointing at the target: an offset of (3, 3) gives 45 degrees,
  // (-2, 0) gives 180.
  transform().SetRotation(Quat::Euler(0, 0, Mathf::Atan2(d.y, d.x) * Mathf::Rad2Deg));
  // Depth is ignored and the limit itself counts as in range: with rangeAttack 10, an offset of
  // (6, 8) fires.
  if (!_bShot && Vec2{d.x, d.y}.magnitude() <= rangeAttack) {
    Shot();
    _bShot = true;
  }
}

void BowScript::Fired(Vec3 at, const char* kind) {
  // Emitted before the sound tests, so muted and off-screen shots are recorded too.
  EventLog::Emit("shot", {{"by", "turret"}, {"kind", kind}});
  auto* cam = CameraControl::Instance;
  if (bMuteSound || !cam || !cam->BCheckTarget(at)) return;
  if (auto* a = ads.get(); a && a->clip) {
    a->PlayOneShot(a->clip);
    EventLog::Emit("sound", {{"name", a->clip.Name()}});
  }
}

void BowScript::Attack() {
  Transform* t = Part(_idTarget);
  // Moves on even when this part is missing, so one absent part cannot hold up the sequence. After
  // 13 comes 0.
  _idTarget = _idTarget + 1 >= kParts ? 0 : _idTarget + 1;
  auto* bc = BulletContainer::Instance;
  if (!t || !bc || posStart.empty()) return;
  Transform* barrel0 = posStart[0].get();
  Vec3 pivot = transform().position();
  Vec3 muzzle = barrel0 ? barrel0->position() : pivot;
  // Shots leave from the muzzle, so they are aimed from there: aimed from the pivot, a shot at a
  // body close beside the turret flies past it. A part nearer the pivot than the muzzle (a body
  // lying against the turret) is shot at from the pivot.
  if ((t->position() - pivot).magnitude() <= (muzzle - pivot).magnitude()) muzzle = pivot;
  Vec3 d = t->position() - muzzle;
  switch (objectType) {
    case ObjectType::Bow: {
      Bullet* arrow = bc->Arrow();
      if (!arrow) return;
      Fired(muzzle, "arrow");
      arrow->transform().SetPositionAndRotation(muzzle, transform().rotation());
      arrow->Active(true);
      Vec3 u = Unit3(d);
      // With force 20 and an offset of (3, 4, 0) the velocity is (12, 16).
      arrow->Attack({u.x * force, u.y * force}, coll.get());
      break;
    }
    case ObjectType::Rocket: {
      Bullet* rocket = bc->Rocket();
      if (!rocket) return;
      Fired(muzzle, "rocket");
      rocket->transform().SetPositionAndRotation(muzzle, transform().rotation());
      rocket->Active(true);
      // The rocket gets the part's Transform rather than a fixed velocity, so it can follow the
      // part as it moves.
      rocket->AttackTarget(force, t, coll.get());
      break;
    }
    case ObjectType::Ammo: {
      // One aim for the volley, taken from the first muzzle; each barrel fires along it.
      Vec2 dir = Vec2{d.x, d.y}.normalized();
      // Barrels fire 0.05 s apart: three of them at 0, 0.05 and 0.1 s.
      for (int i = 0; i < static_cast<int>(posStart.size()); ++i) StartTask(IeBarrel(i, dir, 0.05f * i));
      break;
    }
    case ObjectType::None:
      break;
  }
}

Task BowScript::IeBarrel(int barrel, Vec2 dir, float delay) {
  if (delay > 0) co_await WaitSeconds(delay);
  auto* bc = BulletContainer::Instance;
  // Taken from the pool after the wait, so a barrel holds no round while its turn is pending.
  Bullet* ammo = bc ? bc->Ammo() : nullptr;
  if (!ammo) co_return;
  Transform* b = posStart[static_cast<size_t>(barrel)].get();
  // A barrel whose Transform is gone fires from the turret's pivot.
  Vec3 at = b ? b->position() : transform().position();
  Fired(at, "bullet");
  ammo->transform().SetPositionAndRotation(at, transform().rotation());
  ammo->Active(true);
  ammo->Attack(dir * force, coll.get());
}

void BowScript::ResetShot() {
  bMuteSound = LevelData::MuteSound();
  // Has to come before the IeSync start below, or the fresh wait would be cancelled along with the
  // firing. _idTarget is left alone, so if the last shot went at part 4, the first one after the
  // reset goes at part 5.
  StopFiring();
  countShot = localCountShot;
  _bShot = false;
  // A reset inside the first game second would have cancelled the aim's start.
  if (!_bSync) StartTask(IeSync());
}

FB_REGISTER_COMPONENT(BowScript) {
  t.Field("objectType", &BowScript::objectType);
  t.Field("force", &BowScript::force);
  t.Field("posStart", &BowScript::posStart);
  t.Field("ads", &BowScript::ads);
  t.Field("rangeAttack", &BowScript::rangeAttack);
  t.Field("countShot", &BowScript::countShot);
  t.Field("timerShot", &BowScript::timerShot);
  t.Require("posStart");  // a turret without barrels has nowhere to fire from
  t.Check([](const BowScript& b, std::string& field, std::string& err) {
    if (b.objectType == ObjectType::None) {
      field = "objectType";
      err = "a turret fires arrows (Bow), rockets (Rocket) or rounds (Ammo)";
      return false;
    }
    if (b.countShot < 0 || b.rangeAttack < 0) {
      // Zero is accepted for both; when both are negative, countShot is the one named.
      field = b.countShot < 0 ? "countShot" : "rangeAttack";
      err = "cannot be negative";
      return false;
    }
    return true;
  });
}
