/*
 * Keeps a list of bodies and sends them towards one ragdoll part by setting their velocity.
 * StartObject picks the target and halts the launching; the next RegisterRigidbody starts it
 * again, so bodies are registered after StartObject.
 */
#include "game/pusher/ObjectSimulator.h"

#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "game/flow/PlayerControlManager.h"
#include "game/ragdoll/CollisionControl.h"
#include "game/ragdoll/PlayerMovement.h"

using namespace engine;

void ObjectSimulator::Awake() {
  if (!Instance) Instance = this;
}

void ObjectSimulator::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void ObjectSimulator::RegisterRigidbody(Rigidbody* body) {
  if (!body) return;
  // A body registered twice gets two entries and so can be launched twice.
  _bodies.push_back({body->ref<Rigidbody>(), false});
  _running = true;
}

void ObjectSimulator::StartObject() {
  auto* pcm = PlayerControlManager::Instance;
  if (pcm && pcm->playerMovement && pcm->playerMovement->collisionControls[1]) {
    auto& t = pcm->playerMovement->collisionControls[1]->transform();
    _target = Ref<Transform>(&t, t.gameObject()->aliveToken());
  }
  _running = false;
}

void ObjectSimulator::Update() {
  if (!_running) return;
  Transform* target = _target.get();
  if (!target) return;
  if (_timerStarted) {
    _timer += Time::deltaTime;
    if (_timer >= timeShot) {
      _timer = 0;
      // A flag, not a count: shots left unused while no body is far enough don't add up.
      _canShot = true;
    }
  }
  for (auto& e : _bodies) {
    Rigidbody* b = e.body.get();
    if (!b || e.launched) continue;
    Vec2 d = target->position().xy() - b->transform().position().xy();
    // Bodies closer than fRangeCheck wait. The first one at or beyond it starts the timer and is
    // launched at once.
    if (d.magnitude() < fRangeCheck) continue;
    if (!_timerStarted) {
      _timerStarted = true;
      _canShot = true;
      _timer = 0;
    }
    if (!_canShot) continue;
    e.launched = true;
    // Spent here, so the remaining bodies wait for the timer.
    _canShot = false;
    Vec2 u = d.normalized();
    b->SetVelocity({35.f * u.x, 35.f * u.y, 0});
  }
}

FB_REGISTER_COMPONENT(ObjectSimulator) {
  t.Field("fRangeCheck", &ObjectSimulator::fRangeCheck);
  t.Field("timeShot", &ObjectSimulator::timeShot);
  t.Operation("StartObject", &ObjectSimulator::StartObject);
}
