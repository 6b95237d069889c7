/*
 * Runs the break of simple vehicle pieces and a wheel's dust. Awake caches the components and
 * Start frees the body and sets the joint's break limits, so both come before Break. Break
 * unparents and pushes the piece; a panel then goes to ObjectSimulator or dissolves, while a wheel
 * goes to ObjectSimulator and dissolves only if WaitDestroy is called. The dust emitter is driven
 * separately, by a ground ray cast in each Update.
 */
#include "game/vehicles/Part.h"

#include <algorithm>

#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "game/flow/PhysicsNames.h"
#include "game/flow/TaskUtil.h"
#include "game/pusher/ObjectSimulator.h"
#include "game/vehicles/CarPart.h"
#include "game/vehicles/Joints.h"

using namespace engine;

float PartDissolve::Step(float dt, float time) {
  // The time must not be negative, as std::clamp needs ordered bounds. With time 20, a timer of 5
  // gives the amount 0.25; a time of 0 gives 1 at once.
  timer = std::clamp(timer + dt, 0.f, time);
  float amount = time > 0 ? timer / time : 1.f;
  for (auto* s : sprites) s->dissolveAmount = std::clamp(amount, 0.f, 1.f);
  return amount;
}

namespace {
std::vector<SpriteRenderer*> ChildSprites(GameObject* go) {
  std::vector<SpriteRenderer*> out;
  go->GetComponentsInChildren<SpriteRenderer>(out, true);
  return out;
}
}  // namespace

// ------------------------------------------------------------------------------------- panel

void PartVehicle::Awake() {
  rg2d = GetComponent<Rigidbody>();
  fj = GetComponent<_Joint>();
  colls = GetComponent<Collider2DManager>();
  sprs = ChildSprites(gameObject());
  _dissolve.sprites = sprs;
}

void PartVehicle::Start() {
  if (rg2d) rg2d->constraints = RigidbodyConstraints::None;
  if (fj) fj->SetForce(1000000, 100000);
}

void PartVehicle::Break(Vec2, Vec2 dir) {
  _bBreak = true;
  bHit = true;
  // The joint is released before the push, so the forces below are not meant to drag the vehicle
  // along.
  if (fj) fj->Active(false);
  transform().SetParent(nullptr, true);
  if (rg2d) {
    rg2d->AddTorque({0, 0, 500000});
    rg2d->AddForce({dir.x, dir.y, 0});
  }
  if (bPartAutoTarget) {
    if (auto* os = ObjectSimulator::Instance) os->RegisterRigidbody(rg2d);
  } else {
    WaitDestroy();
  }
}

void PartVehicle::Freeze(bool) {}

// Each call starts another task on the same timer, so a second call would make the dissolve run
// twice as fast.
void PartVehicle::WaitDestroy() { StartTask(Dissolve(20)); }

Task PartVehicle::Dissolve(float time) {
  while (true) {
    float amount = _dissolve.Step(Time::deltaTime, time);
    co_await NextFrame();
    // Hides the panel well before the full time: past 0.7 of 20, so after about 14 seconds, one
    // frame after the step that crossed it.
    if (amount > 0.7f) break;
  }
  gameObject()->SetActive(false);
}

// ------------------------------------------------------------------------------------- wheel

void PartWheel::Awake() {
  rg2d = GetComponent<Rigidbody>();
  _hingeJoint3D = GetComponent<_Joint>();
  colls = GetComponent<Collider2DManager>();
  sprs = ChildSprites(gameObject());
  _dissolve.sprites = sprs;
}

void PartWheel::Start() {
  if (rg2d) rg2d->constraints = RigidbodyConstraints::None;
  if (_hingeJoint3D) _hingeJoint3D->SetForce(1000000, 100000);
}

void PartWheel::Break(Vec2, Vec2 dir) {
  bHit = true;
  transform().SetParent(nullptr, true);
  if (rg2d) {
    rg2d->AddForce({dir.x, dir.y, 0});
    // Scaled by mass, so heavy and light wheels of the same shape spin up alike; a mass of 2 gives
    // -20000.
    rg2d->AddTorque({0, 0, -10000.f * rg2d->mass});
  }
  if (auto* os = ObjectSimulator::Instance) os->RegisterRigidbody(rg2d);
}

void PartWheel::Freeze(bool) {}

void PartWheel::WaitDestroy() { StartTask(Dissolve(20)); }

Task PartWheel::Dissolve(float time) {
  while (true) {
    float amount = _dissolve.Step(Time::deltaTime, time);
    co_await NextFrame();
    // The wheel goes earlier than the panel, after about 10 of the 20 seconds.
    if (amount > 0.5f) break;
  }
  gameObject()->SetActive(false);
}

// ------------------------------------------------------------------------------------- dust

void SmokeSteamManager::Awake() {
  maskGround = Layers::GroundMask;
  if (auto* p = parS.get()) p->Stop();
}

void SmokeSteamManager::Update() {
  Transform* probe = transCheck.get();
  ParticleSystem* p = parS.get();
  if (!probe || !p) return;
  Vec3 o = probe->position();
  RaycastHit2D hit = Physics2D::Raycast({o.x, o.y}, {0, -1}, 0.25f, maskGround);
  if (!hit) {
    // The flag is never cleared here, so detaching and hiding happen only on the first loss of
    // ground.
    if (!enablePars) {
      enablePars = true;
      p->transform().SetParent(nullptr, true);
      // Holds a checked reference because the emitter, now detached, may be destroyed before the
      // delay ends.
      TaskUtil::Schedule(this, [ps = Ref<ParticleSystem>(p, p->aliveToken())] {
        if (auto* q = ps.get()) q->gameObject()->SetActive(false);
      }, 1.f);
    }
    return;
  }
  if (WheelJoint2D* w = wheel2D.get()) {
    // Only speeds above 10 start the dust, so reverse spin does not. Slowing down does not stop
    // it; that takes the loss of the joint or the ground.
    if (w->jointSpeed() > 10 && !p->isPlaying()) {
      p->Clear();
      p->Play();
    }
  } else if (p->isPlaying()) {
    p->Stop();
  }
}

FB_REGISTER_COMPONENT(PartVehicle) { t.Field("bPartAutoTarget", &PartVehicle::bPartAutoTarget); }
FB_REGISTER_COMPONENT(PartWheel) {}
FB_REGISTER_COMPONENT(SmokeSteamManager) {
  t.Field("wheel2D", &SmokeSteamManager::wheel2D);
  t.Field("parS", &SmokeSteamManager::parS);
  t.Field("transCheck", &SmokeSteamManager::transCheck);
}
