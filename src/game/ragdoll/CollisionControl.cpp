/*
 * Turns contacts into damage and tears the limb off when its joint stretches. A contact goes
 * through ContactBegin to _TakeDame, which asks HitRule for the verdict, loosens the joint through
 * PlayerMovement and starts delayOnHit. From then until that task ends, blockdame lets only a few
 * kinds of contact through. Update measures the stretch and calls _OnJointBreak, after which
 * FixedUpdate flings the part for a while. ResetPosition undoes all of this and rebuilds the
 * joint, relying on the pose and yield values that Awake saved.
 */
#include "game/ragdoll/CollisionControl.h"

#include <cmath>

#include "engine/core/Events.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/render/SpriteRenderer.h"
#include "game/flow/BadLogic.h"
#include "game/flow/ComfortSettings.h"
#include "game/flow/PhysicsNames.h"
#include "game/flow/PlayerControlManager.h"
#include "game/ragdoll/FileSetup.h"
#include "game/ragdoll/HitAnimConfig.h"
#include "game/ragdoll/HitRule.h"
#include "game/ragdoll/JointBreak.h"
#include "game/ragdoll/PlayerAngle.h"
#include "game/ragdoll/PlayerMovement.h"
#include "game/ragdoll/PresentationCalls.h"
#include "game/scoring/AttemptTrace.h"

using namespace engine;

// ------------------------------------------------------------------------------------- set-up

void CollisionControl::Awake() {
  // ResetPosition puts this pose back, so it has to be recorded before the part first moves.
  _quaternionOriginal = transform().localRotation();
  _localPosOriginal = transform().localPosition();
  _bCanEffect = true;
  Rgbr = GetComponent<Rigidbody>();
  if (colls.empty()) colls = gameObject()->GetComponentsInChildren<Collider>(true);
  // Part 1 is the one that ResetPosition gives no joint; it keeps the shared constraints while the
  // others start unconstrained. Its colliders are set to 1.1 in x and y, and their depth is kept.
  if (iD == 1) {
    if (Rgbr) Rgbr->constraints = BadLogic::RigidbodyConstraint;
    for (auto* c : colls) {
      auto& t = c->gameObject()->transform;
      Vec3 s = t.localScale();
      t.SetLocalScale({1.1f, 1.1f, s.z});
    }
  } else if (Rgbr) {
    Rgbr->constraints = 0;
  }
  if (iD == 0)
    for (auto* c : colls) c->gameObject()->tag = Tags::Head;
  hingeJoint = GetComponent<HingeJoint>();
  _bHingeJoint = hingeJoint != nullptr;
  if (hingeJoint) {
    // A torn limb's joint is rebuilt on reset: it must give way exactly as the authored one did.
    _yieldForce = hingeJoint->yieldForce;
    _yieldDistance = hingeJoint->yieldDistance;
  }
}

void CollisionControl::Start() {
  // A second run would create another anchor object, so the set-up is done once.
  if (_firstActive) return;
  _firstActive = true;
  auto* pcm = PlayerControlManager::Instance;
  if (!movement && pcm) movement = pcm->playerMovement;
  if (!movement) movement = GetComponentInParent<PlayerMovement>();
  PlayerAngle* angles = pcm ? pcm->playerAngle.get() : nullptr;
  if (_bHingeJoint && hingeJoint) {
    if (Rgbr) Rgbr->angularDrag = 0.1f;
    if (!GetComponent<JointBreak>()) gameObject()->AddComponent<JointBreak>();
    hingeJoint->axis = {0, 0, 1};
    hingeJoint->enablePreprocessing = true;
    hingeJoint->enableCollision = false;
    if (angles && static_cast<int>(angles->rartSprings.size()) > iD) ChangeSpring(angles->rartSprings[iD]);
    hingeJoint->useSpring = true;
    // The anchor rides on the connected body but starts exactly where this part is. Their distance
    // is therefore 0 at first and grows as the joint is pulled apart, which is what Update
    // measures.
    GameObject* anchor = GameObject::Create(name() + " anchor");
    anchor->ReserveChildren(4);  // the torn end's blood
    Rigidbody* connected = hingeJoint->connectedBody.get();
    anchor->transform.SetParent(connected ? &connected->transform() : transform().parent(), false);
    anchor->transform.SetPosition(transform().position());
    tCheckDistance = &anchor->transform;
    _distanceBreak = iD == 0 ? 0.6f : 0.55f;
  }
  bBreak = false;
  // The limits must be read before _setAngleNormal copies them into the joint; without an entry
  // for this part they stay as they were.
  if (angles && static_cast<int>(angles->jAnglesCollison.size()) > iD) {
    angleOnCollison = {angles->jAnglesCollison[iD].min, angles->jAnglesCollison[iD].max};
  }
  _setAngleNormal();
  _colorBase = SETUP->colorNormal[HidenBody ? 1 : 0];
  for (auto& s : sprsMain) s->color = _colorBase;
  Color hit = hitAnimConfig ? (HidenBody ? hitAnimConfig->colorHitHiden : hitAnimConfig->colorHit) : Color::red();
  // Alpha starts at 0, so the status sprite is active yet invisible until a hit fades it in.
  // Channels are cut to whole bytes: 0.25 becomes 63.
  colorStatus = {static_cast<uint8_t>(hit.r * 255.f), static_cast<uint8_t>(hit.g * 255.f),
                 static_cast<uint8_t>(hit.b * 255.f), 0};
  sprHit->gameObject()->SetActive(false);
  SetStatusColor();
  sprStatus->gameObject()->SetActive(true);
  // The overlays share the part's layer and sit just above it: order 5 gives 6 for the status
  // sprite and 7 for the hit sprite. The damage limit comes from here too; while maxForce is 0,
  // HitRule gives an ordinary contact ratio 0 and it does not count.
  if (angles && static_cast<int>(angles->partSettings.size()) > iD) {
    const PartSetting& ps = angles->partSettings[iD];
    for (auto& s : sprsMain) {
      s->sortingLayerName = ps.oderName;
      s->sortingOrder = ps.oderID;
    }
    sprStatus->sortingLayerName = ps.oderName;
    sprStatus->sortingOrder = ps.oderID + 1;
    sprHit->sortingLayerName = ps.oderName;
    sprHit->sortingOrder = ps.oderID + 2;
    maxForce = ps.limitForce;
  }
}

void CollisionControl::SetStatusColor() {
  sprStatus->color = Color(colorStatus[0] / 255.f, colorStatus[1] / 255.f, colorStatus[2] / 255.f, colorStatus[3] / 255.f);
}

// ------------------------------------------------------------------------------------- springs

void CollisionControl::UseSpring(bool b) {
  // A torn part never gets its spring back this way, whatever the caller asks.
  if (_bHingeJoint && hingeJoint) hingeJoint->useSpring = b && !bBreak;
}

void CollisionControl::ChangeSpring(const PartSpring& partSpring) {
  if (!_bHingeJoint || !hingeJoint) return;
  // The spring struct is copied, changed and written back whole, so its other settings survive.
  // The part's force value goes into the damper.
  JointSpring s = hingeJoint->spring;
  s.spring = partSpring.spring;
  s.damper = partSpring.force;
  s.targetPosition = partSpring.angle;
  hingeJoint->spring = s;
}

void CollisionControl::_setAngleNormal() {
  if (!_bHingeJoint || !hingeJoint) return;
  JointLimits l = hingeJoint->limits;
  l.min = angleOnCollison[0];
  l.max = angleOnCollison[1];
  l.bounciness = 0;
  // The bounce threshold grows with the body: a mass of 2 gives 20, and without a body it is 10.
  l.bounceMinVelocity = Rgbr ? 10.f * Rgbr->mass : 10.f;
  hingeJoint->limits = l;
  hingeJoint->useLimits = true;
}

void CollisionControl::AddForceCar(Vec2 power) {
  if (bBreak || !Rgbr) return;
  // Clearing the velocity first makes the push act the same however fast the part was moving.
  Rgbr->SetVelocity(Vec3::zero());
  Rgbr->AddForce({power.x, power.y, 0});
}

void CollisionControl::CreateColl(GameObject* go) {
  colls.clear();
  if (go) colls = go->GetComponents<Collider>();
}

// ------------------------------------------------------------------------------------- damage

void CollisionControl::KickDamage(float ratio) {
  // _TakeDame hands _hitBy on to the score, so the source is set first. The ratio is a share of
  // the limit: 0.5 with a limit of 40 is a hit of 20.
  _hitBy = HitBy::Pusher;
  Vec3 p = transform().position();
  _TakeDame(maxForce * ratio, {p.x, p.y}, nullptr, false, 0, {});
}

void CollisionControl::_TakeDame(float dame, Vec2 posColl, const char*, bool bTnt, int idLayer, Vec2 vel) {
  HitRule hit = HitRule::Evaluate(dame, maxForce, idLayer);
  _totalTemp = hit.total;
  bool projectile = false;
  // A limp-zone hit loosens joint 0 instead of this part's own and needs no minimum strength.
  if (hit.wholeBodyLimp) {
    if (movement) movement->DamageJoint(0, false);
  } else {
    // OutCheck runs before the strength test, so even a projectile hit too weak to count triggers
    // it.
    if (idLayer == Layers::Projectile) {
      if (movement) movement->OutCheck();
      projectile = true;
    }
    // Leaving here keeps blockdame unset, so a weak touch does not shield the part from the next
    // contact.
    if (!hit.counts) return;
    if (movement) movement->DamageJoint(iD, false);
  }
  // Closed here and opened again at the end of delayOnHit; in between, ordinary contacts are
  // ignored.
  blockdame = true;
  if ((projectile || bTnt) && Rgbr) Rgbr->AddTorque({vel.x, vel.y, 0}, ForceMode::Impulse);
  Presentation::AddScore(iD, hit.points, _hitBy);
  _showbone = hit.showBone;
  // Effects go by ratio: from 0.95 blood and a cry, from 0.35 to below 0.5 dust if the ground was
  // struck. A hit of 0.7 gets neither, only the flash.
  if (hit.ratio >= 0.5f) {
    if (hit.showBone && _bCanEffect) {
      bool muted = movement && movement->mouteSounds[iD];
      if (!muted) Presentation::Ouch();
      Presentation::Blood(transform().position(), &transform(), vel.normalized(),
                          idLayer == Layers::Blade || idLayer == Layers::Blade2);
    }
  } else if (hit.groundDust) {
    Presentation::Dust({posColl.x, posColl.y, 0});
    if (_bCanEffect) Presentation::HitBody();
  }
  StartTask(delayOnHit(hit.ratio));
}

Task CollisionControl::delayOnHit(float ratio) {
  // Under reduced flashes a flash past the limit is not shown; the hit runs its course unseen.
  const bool seen = FlashLimiter::Admit();
  sprStatus->gameObject()->SetActive(seen);
  if (_showbone) {
    sprHit->gameObject()->SetActive(seen);
    if (_bCanEffect) {
      // The first bone hit on part 0 only sets bAnim; later ones slow the game, until
      // ResetPosition clears the flag.
      if (iD == 0) {
        if (bAnim) Presentation::SlowOnHit();
        bAnim = true;
      }
      bool muted = movement && movement->mouteSounds[iD];
      if (!muted) Presentation::BoneBreak();
    }
  } else {
    sprHit->gameObject()->SetActive(false);
  }
  // Harder hits start earlier on the curve and so last longer. With the default curve at speed 1,
  // a ratio of 0.3 starts at 0.7 and takes about 0.3 seconds, a full hit about 1 second. Without a
  // config the amount is 1 and the flash ends at once.
  float t = 1 - ratio;
  float a = hitAnimConfig ? hitAnimConfig->Evaluate(t) : 1.f;
  float speed = hitAnimConfig ? hitAnimConfig->speedMultiplier : 1.f;
  for (;;) {
    // This is the loop's only exit: the limb is handed back and the part can be hurt again. It
    // depends on the curve reaching 1, which HitAnimConfig::Awake provides for.
    if (a >= 1) {
      if (movement) movement->DamageJoint(iD, true);
      sprStatus->gameObject()->SetActive(false);
      blockdame = false;
      co_return;
    }
    t += Time::deltaTime * speed;
    a = hitAnimConfig ? hitAnimConfig->Evaluate(t) : 1.f;
    // Opacity falls as the amount rises: 0.25 gives 191. The cap at 1 keeps a curve that
    // overshoots from producing a negative value for the byte.
    colorStatus[3] = static_cast<uint8_t>((1 - std::min(a, 1.f)) * 255.f);
    SetStatusColor();
    // The bone overlay goes before the flash does; clearing the flag makes this happen once per
    // hit.
    if (_showbone && a >= 0.8f) {
      sprHit->gameObject()->SetActive(false);
      _showbone = false;
    }
    co_await NextFrame();
  }
}

// ------------------------------------------------------------------------------------- joint break

void CollisionControl::Update() {
  // Only an armed, untorn part with an anchor is watched. The stretch must last 0.08 seconds
  // without a break, about five frames at 60 per second, since one frame back within range
  // restarts the timer. A short jerk therefore does not tear the limb.
  if (!bCanCheckBreak || bBreak || !tCheckDistance) return;
  Vec2 a = tCheckDistance->position().xy();
  Vec2 p = transform().position().xy();
  if (Vec2::Distance(a, p) >= _distanceBreak) {
    _timer += Time::deltaTime;
    if (_timer >= 0.08f) {
      _timer = 0;
      _OnJointBreak();
    }
  } else {
    _timer = 0;
  }
}

void CollisionControl::_OnJointBreak() {
  if (bBreak) return;
  if (movement) movement->PartBreak(iD);
  bool muted = movement && movement->mouteSounds[iD];
  if (!muted && Presentation::OnScreen(transform().position())) Presentation::BreakBone();
  // The torn part snaps back to the anchor, keeping only its turn about z, so it leaves from the
  // socket and not from where it was stretched to. Transform and body get the same pose.
  Vec3 anchor = tCheckDistance ? tCheckDistance->position() : transform().position();
  if (Rgbr) {
    Rgbr->SetVelocity(Vec3::zero());
    Rgbr->SetAngularVelocity(Vec3::zero());
    Rgbr->constraints = BadLogic::RigidbodyConstraint;
  }
  float z = transform().eulerAngles().z;
  transform().SetPositionAndRotation({anchor.x, anchor.y, 0}, Quat::Euler(0, 0, z));
  if (Rgbr) {
    Rgbr->MovePosition({anchor.x, anchor.y, 0});
    Rgbr->MoveRotation(Quat::Euler(0, 0, z));
  }
  bGround = false;
  // Starts the fling that FixedUpdate carries out.
  _bCanFixedUpdate = true;
  _timerFixed = 0;
  bBreak = true;
  // Mutes the cry, blood and bone sound of the _TakeDame call below, as the tear plays its own
  // effects here.
  _bCanEffect = false;
  _bHingeJoint = false;
  if (hingeJoint) Object::Destroy(hingeJoint);
  // The empty pointer is what makes ResetPosition build a new joint.
  hingeJoint = nullptr;
  Presentation::BloodBreak(transform().position(), &transform(), 0);
  if (tCheckDistance) Presentation::BloodBreak(tCheckDistance->position(), tCheckDistance, 180);
  Presentation::SlowOnHit();
  // Has to come before _TakeDame: an older flash would reopen the part too early, and stopping
  // tasks afterwards would kill the new flash and leave blockdame set.
  StopAllTasks();
  EventLog::Emit("joint_break", {{"part", iD}});
  AttemptTrace::Torn(iD);
  Vec3 p = transform().position();
  // Damage equal to the limit gives ratio 1, so the tear scores at the higher rate, credited to
  // whatever _hitBy last recorded.
  _TakeDame(maxForce, {p.x, p.y}, nullptr, true, 0, {});
  if (auto* jb = GetComponent<JointBreak>()) jb->bBreak = true;
}

void CollisionControl::FixedUpdate() {
  if (!_bCanFixedUpdate || !Rgbr) return;
  Vec3 v = Rgbr->velocity();
  Vec2 dir = Vec2{v.x, v.y}.normalized();
  // Speed is forced to 20 while the direction stays free, so the part can still bounce: a velocity
  // of (3, 4) becomes (12, 16). Spin is likewise held at 10 in its present sense, and the fling
  // ends after 2 seconds.
  Rgbr->SetVelocity({dir.x * 20.f, dir.y * 20.f, 0});
  Vec3 w = Rgbr->angularVelocity();
  float spin = w.z > 0 ? 10.f : (w.z < 0 ? -10.f : 0.f);
  Rgbr->SetAngularVelocity({0, 0, spin});
  _timerFixed += Time::fixedDeltaTime;
  if (_timerFixed >= 2) {
    _bCanFixedUpdate = false;
    _timerFixed = 0;
  }
}

// ------------------------------------------------------------------------------------- contacts

void CollisionControl::StopProjectile(GameObject* projectile, Rigidbody* body) {
  body->SetVelocity(Vec3::zero());
  body->isKinematic = true;
  Vec3 p = body->transform().position();
  Vec3 c = transform().position();
  Vec3 ext = sprsMain[0]->bounds().extents;
  // The strike point is the projectile's position pulled into the box of the first main sprite, so
  // sprsMain must not be empty. With the part at x 2 and a half-width of 0.5, a projectile at x 3
  // is reported at 2.5.
  Vec3 point{std::clamp(p.x, c.x - ext.x, c.x + ext.x), std::clamp(p.y, c.y - ext.y, c.y + ext.y), p.z};
  if (onProjectileHit) onProjectileHit(projectile, this, point);
  // Switched off only after the callback, which still receives an active object.
  projectile->SetActive(false);
}

void CollisionControl::CrashPush(GameObject* piece) {
  if (!movement || !piece) return;
  // The direction runs from the part to the piece, so the negated x pushes the part away while y
  // always lifts it. A piece directly to the right gives (-2000, 2000).
  Vec2 d = (piece->transform.position().xy() - transform().position().xy()).normalized();
  movement->AddForceCar(iD, {-2000.f * d.x, 2000.f});
}

void CollisionControl::OnCollisionEnter(const Collision& c) { ContactBegin(c); }

void CollisionControl::OnCollisionStay(const Collision& c) {
  GameObject* other = c.rigidbody ? c.rigidbody->gameObject() : (c.collider ? c.collider->gameObject() : nullptr);
  // A lasting touch counts as a new contact each time, so it can hurt again once the flash is
  // over. Ground is left out and only marks the part as grounded.
  if (other && other->layer != Layers::Ground) {
    ContactBegin(c);
  } else if (other && other->layer == Layers::Ground && _bCanEffect) {
    bGround = true;
  }
}

void CollisionControl::OnCollisionExit(const Collision& c) {
  GameObject* other = c.collider ? c.collider->gameObject() : nullptr;
  if (other && other->layer == Layers::Ground && _bCanEffect) bGround = false;
}

void CollisionControl::OnTriggerStay(Collider& other) {
  if (other.gameObject()->CompareTag(Tags::WindZone)) _bInWindZone = true;
}

void CollisionControl::OnTriggerExit(Collider& other) {
  if (other.gameObject()->CompareTag(Tags::WindZone)) _bInWindZone = false;
}

void CollisionControl::ContactBegin(const Collision& c) {
  // Nothing is damaged, stopped or pushed until movement switches damage on.
  if (!movement || !movement->bDamage) return;
  Collider* otherColl = c.collider;
  if (!otherColl) return;
  GameObject* otherGo = otherColl->gameObject();
  Rigidbody* otherBody = c.rigidbody;
  int L = otherGo->layer;
  Vec3 point = c.contactCount() > 0 ? c.GetContact(0).point : transform().position();
  Vec3 rv = c.relativeVelocity;
  Vec2 vel{rv.x, rv.y};
  HitBy by = HitKind::Of(otherGo, _bInWindZone);
  // During a flash three kinds still act: layer 7 bodies are stopped without damage, vehicle
  // pieces crash into the part, and heavy objects deal a full hit.
  if (blockdame) {
    if (L == 7) {
      if (otherBody) StopProjectile(otherBody->gameObject(), otherBody);
    } else if (L == Layers::VehicleHurt || L == Layers::VehicleSpent) {
      // The vehicle piece is the one this part touched (the other collider's object).
      GameObject* piece = nullptr;
      if (movement->bAddForceCar || bBreak || !onVehiclePartHit || !onVehiclePartHit(otherGo, piece)) return;
      CrashPush(piece ? piece : otherGo);
      StopAllTasks();
      // VehicleHurt always deals the full limit, whereas VehicleSpent hurts by impact speed.
      float D = L == Layers::VehicleHurt ? maxForce : rv.magnitude();
      _hitBy = by;
      _TakeDame(D, {point.x, point.y}, nullptr, false, L, vel);
    } else if (L == Layers::Heavy) {
      Vec3 p = otherBody ? otherBody->transform().position() : otherGo->transform.position();
      _hitBy = by;
      _TakeDame(maxForce, {p.x, p.y}, nullptr, true, 0, {});
    }
    return;
  }
  // Parts of the ragdoll do not hurt one another.
  if (L == Layers::RagdollPart) return;
  if (L == Layers::Ground && _bInWindZone) Presentation::Dust({point.x, point.y, 0});
  // Impact speed is the damage: 12 against a limit of 20 is a ratio of 0.6 and scores 1 point.
  float D = rv.magnitude();
  if (L == 7 && otherBody) StopProjectile(otherBody->gameObject(), otherBody);
  if (L == Layers::VehicleHurt || L == Layers::VehicleSpent) {
    // With bAddForceCar set there is no push here, but VehicleHurt deals the full limit; otherwise
    // the piece is stopped, the part is pushed and the damage stays at impact speed.
    if (movement->bAddForceCar) {
      if (L == Layers::VehicleHurt) D = maxForce;
    } else if (!bBreak && otherBody && onVehiclePartHit) {
      GameObject* piece = nullptr;
      if (onVehiclePartHit(otherBody->gameObject(), piece)) CrashPush(piece ? piece : otherBody->gameObject());
    }
  }
  GameObject* bodyObject = otherBody ? otherBody->gameObject() : otherGo;
  bool bTnt = bodyObject->layer == Layers::Blade;
  _hitBy = by;
  _TakeDame(D, {point.x, point.y}, nullptr, bTnt, L, vel);
}

// ------------------------------------------------------------------------------------- reset

void CollisionControl::ResetPosition() {
  bAnim = false;
  // A stopped flash never reaches its own clean-up, so blockdame and both overlays are reset by
  // hand below.
  StopAllTasks();
  transform().SetLocalRotation(_quaternionOriginal);
  transform().SetLocalPosition(_localPosOriginal);
  _bInWindZone = false;
  _bCanFixedUpdate = false;
  _timerFixed = 0;
  _timer = 0;
  if (iD == 1) {
    bCanCheckBreak = false;
  } else {
    if (!hingeJoint) BuildJoint();
    bCanCheckBreak = true;
    bBreak = false;
    // BuildJoint can give up without a joint, so the flag is taken from the result.
    _bHingeJoint = hingeJoint != nullptr;
  }
  _bCanEffect = true;
  bGround = false;
  _showbone = false;
  blockdame = false;
  sprHit->gameObject()->SetActive(false);
  sprStatus->gameObject()->SetActive(false);
}

void CollisionControl::BuildJoint() {
  auto* pcm = PlayerControlManager::Instance;
  PlayerAngle* angles = pcm ? pcm->playerAngle.get() : nullptr;
  // The parent part is found by index in movement's list and needs its body already. If any link
  // is absent the part stays without a joint.
  if (!angles || !movement || static_cast<int>(angles->idPartsConnect.size()) <= iD) return;
  int parentId = angles->idPartsConnect[iD];
  if (parentId < 0 || parentId >= static_cast<int>(movement->collisionControls.size())) return;
  CollisionControl* parent = movement->collisionControls[parentId];
  if (!parent || !parent->Rgbr) return;
  // Lifts the constraints that _OnJointBreak put on the body.
  if (Rgbr) Rgbr->constraints = 0;
  hingeJoint = gameObject()->AddComponent<HingeJoint>();
  hingeJoint->axis = {0, 0, 1};
  hingeJoint->enablePreprocessing = true;
  hingeJoint->connectedBody = parent->Rgbr->ref<Rigidbody>();
  hingeJoint->useSpring = true;
  hingeJoint->useLimits = false;
  hingeJoint->yieldForce = _yieldForce;
  hingeJoint->yieldDistance = _yieldDistance;
  // Must be set before _setAngleNormal, which does nothing without it; that call also turns the
  // limits back on.
  _bHingeJoint = true;
  _setAngleNormal();
}

FB_REGISTER_COMPONENT(CollisionControl) {
  t.Field("iD", &CollisionControl::iD);
  t.Field("SETUP", &CollisionControl::SETUP);
  t.Field("sprsMain", &CollisionControl::sprsMain);
  t.Field("HidenBody", &CollisionControl::HidenBody);
  t.Field("sprStatus", &CollisionControl::sprStatus);
  t.Field("sprHit", &CollisionControl::sprHit);
  // These are used without a null check in Start and during hits, hence required.
  t.Require("SETUP").Require("sprsMain").Require("sprStatus").Require("sprHit");
}
