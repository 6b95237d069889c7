#include "game/ragdoll/PlayerMovement.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "game/flow/BadLogic.h"
#include "game/flow/MapConfigScript.h"
#include "game/flow/MapManager.h"
#include "game/flow/PhysicsNames.h"
#include "game/flow/TaskUtil.h"
#include "game/flow/PlayerControlManager.h"
#include "game/ragdoll/CollisionControl.h"
#include "game/ragdoll/DirectionAddForce.h"
#include "game/ragdoll/HitAnimConfig.h"
#include "game/ragdoll/PlayerAngle.h"
#include "game/presentation/BGInit.h"
#include "game/ragdoll/PresentationCalls.h"
#include "game/screens/GUIManager.h"
#include "game/weapons/ObFollow.h"

using namespace engine;

namespace {
PlayerAngle* Angles() {
  auto* pcm = PlayerControlManager::Instance;
  return pcm ? pcm->playerAngle.get() : nullptr;
}
}  // namespace

// ------------------------------------------------------------------------------------- set-up

void PlayerMovement::Awake() {
  collisionControls.assign(kParts, nullptr);
  for (auto* c : gameObject()->GetComponentsInChildren<CollisionControl>(true))
    if (c->iD >= 0 && c->iD < kParts && !collisionControls[c->iD]) collisionControls[c->iD] = c;
  mouteSounds.fill(false);
  // A side-view figure: near and far limbs pass in front of and behind the body, so its own
  // parts never touch one another (the world, hazards and other bodies still do).
  Physics::IgnoreCollisionsWithin(&transform());
  for (int i = 0; i < kParts; ++i) {
    CollisionControl* p = collisionControls[i];
    if (!p) continue;
    p->movement = this;
    p->bCanCheckBreak = false;
    // Blood and break bursts ride on the part (its anchor too), and the arrows stuck in it.
    p->gameObject()->ReserveChildren(6 + ArrowSprite::kMaxPerPart);
    p->hitAnimConfig = hitAnimConfig.get();
    if (auto* rb = p->GetComponent<Rigidbody>()) {
      if (i < static_cast<int>(rgsMass.size())) rb->mass = rgsMass[i];
      if (i != 1 && i < static_cast<int>(rgsAngleDrag.size())) rb->angularDrag = rgsAngleDrag[i];
    }
  }
}

void PlayerMovement::Start() {
  if (_firstActive) return;
  _firstActive = true;
  Presentation::InitBloodColor(hitAnimConfig->colorHit);
}

void PlayerMovement::OnAnimator(bool b) {
  animator->SetEnabled(b);
  IKS->SetActive(b);
}

void PlayerMovement::AllKinematic(bool b) {
  for (auto* p : collisionControls)
    if (p && p->Rgbr) p->Rgbr->isKinematic = b;
}

void PlayerMovement::_randomAnim() {
  animator->SetInteger(Dance, 2);
}

void PlayerMovement::_Start() {
  OnAnimator(true);
  animator->SetTrigger(Idle);
  TaskUtil::Schedule(this, [this] { _randomAnim(); }, 5.f);
  AllKinematic(true);
  bDamage = true;
  _checking = false;
  _bPlaying = false;
}

// ------------------------------------------------------------------------------------- strike

void PlayerMovement::_ADDFORCE(const std::vector<int>& listID, float ratioTemp, bool bSlowForced) {
  _ratio = ratioTemp;
  _bSlowForce = bSlowForced;
  OnAnimator(false);
  _checking = true;
  AllKinematic(false);
  Vec3 d = directionI ? directionI->Direction : Vec3{};
  StrikeParts(listID);
  StartTask(delay__AddForceAtPosition(d.x, d.y, _bSlowForce));
}

void PlayerMovement::_AddForceCar(const std::vector<int>& listID, float ratioTemp, Vec2 direction) {
  _ratio = ratioTemp;
  _bSlowForce = false;
  bAddForceCar = true;
  OnAnimator(false);
  _checking = true;
  AllKinematic(false);
  StrikeParts(listID);
  StartTask(delay__AddForceAtPosition(direction.x, direction.y, false));
}

// The strike's own frame: the struck parts take their damage and every part stops, before the
// push two frames later. (Done here rather than in the task, so that the list is read, not copied.)
void PlayerMovement::StrikeParts(const std::vector<int>& listID) {
  MarkWorldBounds();
  for (auto* p : collisionControls) {
    if (!p) continue;
    for (int id : listID)
      if (id == p->iD) p->KickDamage(_ratio);
    if (p->Rgbr) {
      p->Rgbr->SetVelocity(Vec3::zero());
      p->Rgbr->SetAngularVelocity(Vec3::zero());
    }
  }
}

Task PlayerMovement::delay__AddForceAtPosition(float x, float y, bool slow) {
  co_await EndOfFrame();
  co_await EndOfFrame();
  for (auto* p : collisionControls) {
    if (!p || !p->Rgbr) continue;
    float k = p->iD == 1 ? 1.f : 0.1f;
    p->Rgbr->AddForce({k * power * _ratio * x, k * power * _ratio * y, 0});
  }
  co_await EndOfFrame();
  co_await EndOfFrame();
  if (slow) Presentation::SlowOnHit();
  _bPlaying = true;
  co_await WaitSeconds(1.f);
  for (auto* p : collisionControls)
    if (p && p->iD != 1) p->bCanCheckBreak = true;
}

void PlayerMovement::AddForceCar(int, Vec2 pw) {
  if (bAddForceCar) return;
  bAddForceCar = true;
  for (auto* p : collisionControls)
    if (p) p->AddForceCar(pw);
}

// ------------------------------------------------------------------------------------- physics step

void PlayerMovement::FixedUpdate() {
  CollisionControl* root = collisionControls[1];
  for (auto* p : collisionControls) {
    if (!p || !p->Rgbr || p->bBreak) continue;
    if (p->Rgbr->angularVelocity().magnitude() >= 130.f) SlowZ();
    Vec3 v = p->Rgbr->velocity();
    if (v.magnitude() > maxSpeed) p->Rgbr->SetVelocity(v.normalized() * maxSpeed);
  }
  float speed = root && root->Rgbr ? root->Rgbr->velocity().magnitude() : 0.f;
  for (int i = 0; i < kParts; ++i) Presentation::CameraZoomBySpeed(speed, 2 * maxSpeed);
  // A body that flew over the walls or fell off the world would never come to rest: hold it
  // where it is so that the rest countdown ends the attempt with what it scored.
  auto* pcm = PlayerControlManager::Instance;
  if (_bPlaying && _checking && !_bOutOfWorld && !(pcm && pcm->bHole) && root &&
      OutOfWorld(root->transform().position().xy()))
    HoldOutOfWorld();
  // Held means held: a wind zone sets the parts' velocity every step, and a kinematic part would
  // drift away with it, out of the rest countdown's reach.
  if (_bOutOfWorld) StopParts();
  // A body that never comes to rest (pinned by wind against a wall, bounced between bumpers)
  // would leave the attempt without an end: after the longest flight it is held the same way.
  if (_bPlaying && _checking && !_bOutOfWorld && !(pcm && (pcm->bHole || pcm->bUntilSim))) {
    _flightTime += Time::fixedDeltaTime;
    if (_flightTime >= kLongestFlight) {
      _bHeldLong = true;
      HoldOutOfWorld();
    }
  }
}

// The level's extent as known at the strike: the strike point and the current map's background
// rectangles. Anything well past it is out of the world.
void PlayerMovement::MarkWorldBounds() {
  _bOutOfWorld = false;
  _bHeldLong = false;
  _flightTime = 0;
  CollisionControl* root = collisionControls[1];
  Vec2 p = root ? root->transform().position().xy() : transform().position().xy();
  _worldMin = _worldMax = p;
  auto* mm = MapManager::Instance;
  if (MapConfigScript* map = mm ? mm->_currentMap.get() : nullptr)
    for (auto* b : map->bgInits()) {
      if (!b) continue;
      _worldMin = {std::min(_worldMin.x, b->min.x), std::min(_worldMin.y, b->min.y)};
      _worldMax = {std::max(_worldMax.x, b->max.x), std::max(_worldMax.y, b->max.y)};
    }
}

bool PlayerMovement::OutOfWorld(Vec2 p) const {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return true;
  return p.y < _worldMin.y - kOutBelow || p.y > _worldMax.y + kOutAround || p.x < _worldMin.x - kOutAround ||
         p.x > _worldMax.x + kOutAround;
}

// Kinematic for the rest of the attempt; the reset turns the parts kinematic anyway and the next
// strike makes them physical again.
void PlayerMovement::HoldOutOfWorld() {
  _bOutOfWorld = true;
  StopParts();
  AllKinematic(true);
}

void PlayerMovement::StopParts() {
  for (auto* p : collisionControls)
    if (p && p->Rgbr) {
      p->Rgbr->SetVelocity(Vec3::zero());
      p->Rgbr->SetAngularVelocity(Vec3::zero());
    }
}

void PlayerMovement::SlowZ() {
  if (_bSlowZ) return;
  _bSlowZ = true;
  Presentation::SlowOnHit();
  TaskUtil::ScheduleWithTimeScale(this, [this] { _bSlowZ = false; }, 1.f);
}

// ------------------------------------------------------------------------------------- posture and rest

bool PlayerMovement::bDectGround() const {
  for (auto* p : collisionControls)
    if (p && p->bGround) return true;
  return false;
}

void PlayerMovement::ApplySpringSet(const std::vector<PartSpring>& set) {
  if (set.size() < static_cast<size_t>(kParts)) return;
  for (int i = 0; i < kParts; ++i)
    if (auto* p = collisionControls[i]) p->ChangeSpring(set[i]);
}

void PlayerMovement::Update() {
  if (!_bPlaying) return;
  float dt = Time::deltaTime;
  CollisionControl* root = collisionControls[1];
  if (!root || !root->Rgbr) return;
  Vec3 v3 = root->Rgbr->velocity();
  Vec2 v{v3.x, v3.y};
  PlayerAngle* angles = Angles();
  if (bDectGround()) {
    _timerFlyUp = _timerFlyDown = 0;
    _bFlyingDown = _bFlyingUp = false;
    if (v.magnitude() < 2 && collisionControls[0] && collisionControls[7]) {
      float d = std::fabs(collisionControls[0]->transform().position().y - collisionControls[7]->transform().position().y);
      if ((_bRollDown && d <= 0.5f) || (!_bRollDown && d > 0.5f)) {
        _timerDown += dt;
        if (_timerDown >= 0.2f) {
          _timerDown = 0;
          if (angles) ApplySpringSet(_bRollDown ? angles->rartSprings : angles->rartSpringsRoll);
          _bRollDown = !_bRollDown;
        }
      }
    }
  } else {
    _bRollDown = false;
    _timerDown = 0;
    if (v.y <= -0.5f) {
      _timerFlyUp = 0;
      _bFlyingUp = false;
      if (!_bFlyingDown) {
        _timerFlyDown += dt;
        if (_timerFlyDown >= 0.2f) {
          _timerFlyDown = 0;
          _bDownFlip = false;
          if (angles) ApplySpringSet(angles->rartSpringsDown);
          _bFlyingDown = true;
        }
      } else {
        _timerAnimDown += dt;
        if (_timerAnimDown >= animationTime) {
          _timerAnimDown = 0;
          if (angles) ApplySpringSet(_bDownFlip ? angles->rartSpringsDown : angles->rartSpringsDownAnim);
          _bDownFlip = !_bDownFlip;
        }
      }
    } else if (v.y >= 0.5f) {
      _timerFlyDown = 0;
      _bFlyingDown = false;
      if (!_bFlyingUp) {
        _timerFlyUp += dt;
        if (_timerFlyUp >= 0.4f) {
          _timerFlyUp = 0;
          _bUpFlip = false;
          if (angles) ApplySpringSet(angles->rartSpringsUp);
          _bFlyingUp = true;
        }
      } else {
        _timerAnimUp += dt;
        if (_timerAnimUp >= animationTime) {
          _timerAnimUp = 0;
          if (angles) ApplySpringSet(_bUpFlip ? angles->rartSpringsUp : angles->rartSpringsUpAnim);
          _bUpFlip = !_bUpFlip;
        }
      }
    }
  }
  auto* pcm = PlayerControlManager::Instance;
  bool bothBlocked = pcm && pcm->bUntilSim && pcm->bHole;
  // A held body is at rest whatever velocity a wind zone keeps writing on it.
  if (_checking && !bothBlocked && (_bOutOfWorld || v.magnitude() < kStillSpeed) && !_bStartChecking) {
    _bStartChecking = true;
    StartCheck();
  }
}

void PlayerMovement::StartCheck() {
  timer = 3.5f;
  _bInCheck = true;
  _posCheck = collisionControls[1]->transform().position().xy();
  StartTask(IeStartCheck());
}

void PlayerMovement::OutCheck() { _bInCheck = false; }

void PlayerMovement::Recheck() {
  _bStartChecking = false;
  if (auto* g = GUIManager::Instance) g->disable_txtCountdown();
}

Task PlayerMovement::IeStartCheck() {
  for (;;) {
    auto* pcm = PlayerControlManager::Instance;
    if ((pcm && (pcm->bUntilSim || pcm->bHole)) || BadLogic::pause) OutCheck();
    CollisionControl* root = collisionControls[1];
    if (root && Vec2::Distance(root->transform().position().xy(), _posCheck) <= _fDistanceCheck) {
      if (!BadLogic::pause) timer -= Time::unscaledDeltaTime;
      if (timer < 2) {
        int shown = static_cast<int>(std::nearbyint(timer + 1.f));
        if (auto* g = GUIManager::Instance) g->_Countdown(std::to_string(shown));
      }
      if (timer < -0.4f) {
        BadLogic::playing = false;
        if (auto* g = GUIManager::Instance) {
          g->OnEndGame();
          g->disable_txtCountdown();
        }
        _bStartChecking = false;
        _checking = false;
        co_await NextFrame();
        co_return;
      }
    } else {
      Recheck();
      co_return;
    }
    if (!_bInCheck) {
      Recheck();
      co_return;
    }
    co_await NextFrame();
  }
}

// ------------------------------------------------------------------------------------- springs and breaks

void PlayerMovement::DamageJoint(int id, bool b) {
  auto use = [&](std::initializer_list<int> ids) {
    for (int i : ids)
      if (i >= 0 && i < kParts && collisionControls[i]) collisionControls[i]->UseSpring(b);
  };
  switch (id) {
    case 0:
    case 1:
      for (int i = 0; i < kParts; ++i)
        if (i != 1 && collisionControls[i]) collisionControls[i]->UseSpring(b);
      break;
    case 2: use({2, 3}); break;
    case 3: use({2, 3, 4}); break;
    case 4: use({3, 4}); break;
    case 6:
    case 7: use({6, 7, 8, 11}); break;
    case 8:
    case 9:
    case 10: use({8, 9, 10}); break;
    case 11:
    case 12:
    case 13: use({11, 12, 13}); break;
    default: break;
  }
}

void PlayerMovement::PartBreak(int id) {
  if (id == 0) {
    mouteSounds.fill(true);
    OnBreakBody(0);
    bBreaked = true;
  } else if (id != 10 && id != 13) {
    bBreaked = true;
  }
}

void PlayerMovement::OnBreakBody(int id) {
  if (id == 0 && _cbFly) _cbFly(0);
}

void PlayerMovement::StartFlyMode(std::function<void(int)> cbFly) { _cbFly = std::move(cbFly); }

void PlayerMovement::FlyMode(float h, float v, float) {
  if (bWaitCar) return;
  CollisionControl* root = collisionControls[1];
  if (!root || !root->Rgbr) return;
  Vec3 cur = root->Rgbr->velocity();
  root->Rgbr->SetVelocity({h, v, cur.z});
}

void PlayerMovement::StartHole() {
  _bInCheck = false;
  _checking = false;
}

void PlayerMovement::ToHole(Vec3, bool b) {
  BadLogic::UnPauseGame();
  if (b) StopParts();
  _checking = true;
}

// ------------------------------------------------------------------------------------- vehicle

void PlayerMovement::CallCar() {
  if (bIdle) return;
  bIdle = bWaitCar = true;
  StartTask(IeToIdle());
}

bool PlayerMovement::LiesStill() const {
  CollisionControl* root = collisionControls[1];
  if (!root || !root->Rgbr || !bDectGround()) return false;
  return root->Rgbr->velocity().xy().magnitude() < kStillSpeed;
}

// The vehicle waits for the body to lie still where it fell (on the ground and slower than the
// rest test's speed), not for its first touch: a body still tumbling down a slope or off a shelf
// would be run over in the air, and the hold zone would be left where it first bounced.
Task PlayerMovement::IeToIdle() {
  while (!LiesStill()) co_await NextFrame();
  Vec3 p = collisionControls[1] ? collisionControls[1]->transform().position() : transform().position();
  RaycastHit hit;
  Vec3 rest = p;
  if (Physics::Raycast(p, {0, -1, 0}, hit, 100.f, Layers::GroundMask)) rest = hit.point;
  if (auto* pcm = PlayerControlManager::Instance) {
    pcm->SetWinZone(true, {rest.x, rest.y, 0});
    pcm->bIdleCar = true;
  }
  StartTask(WaitCar());
}

Task PlayerMovement::WaitCar() {
  for (;;) {
    auto* pcm = PlayerControlManager::Instance;
    if (pcm && pcm->bCarHit) break;
    co_await NextFrame();
  }
  if (auto* pcm = PlayerControlManager::Instance) pcm->SetWinZone(false, Vec3::zero());
  bWaitCar = false;
}

// ------------------------------------------------------------------------------------- reset

void PlayerMovement::ResetPlayer(std::function<void()> a) {
  StopAllTasks();
  _bSlowZ = false;  // the task that would have cleared it is gone with the others
  _bOutOfWorld = false;
  _bStartChecking = false;
  _bInCheck = false;
  mouteSounds.fill(false);
  bDamage = true;
  timer = 3;
  if (auto* g = GUIManager::Instance) g->disable_txtCountdown();
  bIdle = false;
  bAddForceCar = false;
  bWaitCar = false;
  if (auto* pcm = PlayerControlManager::Instance) {
    pcm->SetWinZone(false, Vec3::zero());
    pcm->bCarHit = false;
    pcm->bIdleCar = false;
  }
  AllKinematic(true);
  _checking = false;
  OnAnimator(false);
  animator->Rebind();
  _bPlaying = false;
  _bRollDown = _bFlyingDown = _bFlyingUp = false;
  _timerDown = _timerFlyDown = _timerFlyUp = _timerAnimDown = _timerAnimUp = 0;
  for (auto* p : collisionControls)
    if (p) p->ResetPosition();
  StartTask(_ResetPlayer(std::move(a)));
}

Task PlayerMovement::_ResetPlayer(std::function<void()> a) {
  co_await EndOfFrame();
  animator->SetTrigger(Idle);
  TaskUtil::Schedule(this, [this] { _randomAnim(); }, 4.f);
  if (a) a();
}

FB_REGISTER_COMPONENT(PlayerMovement) {
  t.Field("rgsMass", &PlayerMovement::rgsMass);
  t.Field("rgsAngleDrag", &PlayerMovement::rgsAngleDrag);
  t.Field("animator", &PlayerMovement::animator);
  t.Field("IKS", &PlayerMovement::IKS);
  t.Field("hitAnimConfig", &PlayerMovement::hitAnimConfig);
  t.Require("animator").Require("IKS").Require("hitAnimConfig");
  t.Field("animationTime", &PlayerMovement::animationTime);
  t.Field("maxSpeed", &PlayerMovement::maxSpeed);
}
