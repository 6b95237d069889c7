// The ultimate attack of the item bar: a giant pusher chases the flying ragdoll and strikes it
// five times. Each pass: close in (time at half speed), hover at minDistance while the ring gauge
// runs down for timeUntil real seconds (time at a tenth; the attack control or the gauge's end
// fires the attack), lunge with one of five attack animations until a part touches the body,
// then cool down and back off out of view (time back to normal) and come again.
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Content.h"
#include "engine/core/Events.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Lines.h"
#include "engine/ui/Widgets.h"
#include "game/flow/LevelBonusManager.h"
#include "game/flow/PlayerControlManager.h"
#include "game/items/FanItem.h"
#include "game/items/UIItemManager.h"

#include "game/flow/RunRecorder.h"
#include "game/items/Until.h"
#include "game/presentation/CameraControl.h"
#include "game/presentation/SlowMotionManager.h"
#include "game/presentation/SoundScript.h"
#include "game/pusher/PlayerSimulator.h"
#include "game/pusher/SimPart.h"
#include "game/ragdoll/CollisionControl.h"
#include "game/ragdoll/PlayerMovement.h"

using namespace engine;

namespace {
void Show(Ref<GameObject>& r, bool b) {
  if (auto* g = r.get()) g->SetActive(b);
}
void Slow(float scale) {
  if (auto* s = SlowMotionManager::Instance) s->CarSlow(true, scale);
}
void ShowImage(Ref<Image>& r, bool b, float fill) {
  if (auto* i = r.get()) {
    i->SetFillAmount(fill);
    i->gameObject()->SetActive(b);
  }
}
}  // namespace

void UIItemManager::EmitUntil(const char* action) const {
  // The pass a beat belongs to: the attack being prepared (before it is triggered) or the one
  // just triggered.
  int pass = _bUntilAttack ? _countAttack : _countAttack + 1;
  EventLog::Emit("ultimate", {{"pass", pass}, {"action", action}});
}

bool UIItemManager::RagdollRoot(Vec3& out) const {
  auto* pcm = PlayerControlManager::Instance;
  PlayerMovement* pm = pcm ? pcm->playerMovement : nullptr;
  CollisionControl* root = pm ? pm->collisionControls[1] : nullptr;
  if (!root) return false;
  out = root->transform().position();
  return true;
}

// ------------------------------------------------------------------------------------- loading

void UIItemManager::ChangeUI(int id) {
  if (auto* t = trailUntil.get()) t->transform().SetParent(&transform(), true);
  if (auto* f = fanSim.get()) f->Hide();
  if (id < 0 || id >= static_cast<int>(idPartUntilsim.size())) {
    Log::Warning("UIItemManager: no ultimate character for pusher skin " + std::to_string(id) + "; using skin 0");
    id = 0;
  }
  if (idPartUntilsim.empty()) return;
  if (lateID == 999 || id != lateID || !_until) {
    if (_until) Object::Destroy(_until->gameObject());
    _until = nullptr;
    lateID = 999;
    const std::string path = "USim/" + idPartUntilsim[static_cast<size_t>(id)];
    if (const Template* tmpl = Content::TryLoad(path)) {
      GameObject* go = Content::Instantiate(*tmpl);
      _until = go ? go->GetComponent<Until>() : nullptr;
      if (!_until) {
        Log::Error("UIItemManager: template '" + path + "' has no Until on its top object");
        if (go) Object::Destroy(go);
      } else {
        if (auto* p = posStart.get()) _until->transform().SetPosition(p->position());
        lateID = id;
        // Its parts' shapes made once, for no step, so that its first lunge allocates nothing.
        _until->Strike(true);
        Physics::SyncTransforms();
        _until->Strike(false);
      }
    }
  }
  if (static_cast<size_t>(id) < sprsAvatarSim.size())
    for (auto& r : imgsPreview)
      if (auto* img = r.get()) img->sprite = sprsAvatarSim[static_cast<size_t>(id)];
  if (_until) _until->gameObject()->SetActive(false);
}

// ------------------------------------------------------------------------------------- start

void UIItemManager::StartUntil() {
  auto* pcm = PlayerControlManager::Instance;
  if (!_until || !pcm || !pcm->playerMovement) return;
  _bUntilRunning = true;
  if (pcm->playerSimulator) pcm->playerSimulator->gameObject()->SetActive(false);
  Show(btnHome, false);
  if (auto* w = _winControl.get()) Show(w->win, true);
  _until->gameObject()->SetActive(true);
  _until->AnimateByItself(true);
  _countAttack = 0;
  _bUntilAttack = false;
  Slow(0.5f);
  Show(rUI, false);
  Show(tUICinematic, true);
  ShowImage(imgFillAttack, false, 1);
  ShowImage(imgFillLock, false, 0);
  ShowPips(0);
  if (auto* lb = LevelBonusManager::Instance) lb->ShowUntil(true);
  pcm->bUntilSim = true;
  if (auto* t = trailUntil.get()) {
    t->transform().SetParent(&_until->transform(), false);
    t->transform().SetLocalPosition(trailOffset);
    t->Clear();
  }
  PlaceAhead();
  if (auto* f = fanSim.get(); f && !_until->simParts.empty()) f->GoTargetFast(&_until->simParts[0]->transform());
  TargetSimDone();
}

// Ahead of the body along its flight, or on it when it is at rest.
void UIItemManager::PlaceAhead() {
  auto* pcm = PlayerControlManager::Instance;
  PlayerMovement* pm = pcm ? pcm->playerMovement : nullptr;
  CollisionControl* root = pm ? pm->collisionControls[1] : nullptr;
  if (!_until || !root) return;
  Vec3 p = root->transform().position();
  Vec2 v = root->Rgbr ? root->Rgbr->velocity().xy() : Vec2{0, 0};
  Vec2 d = v.magnitude() > 1e-5f ? v.normalized() : Vec2{0, 0};
  _until->transform().SetPosition({p.x + distanceAttack * d.x, p.y + distanceAttack * d.y, 0});
  Face(p.xy());
  if (auto* t = trailUntil.get()) t->Clear();
}

void UIItemManager::TargetSimDone() {
  _bAttackDone = true;
  _until->Aattack = [this] { CanAttack(); };
  _until->AattackDone = [this] { AttackDone(); };
  StartTask(_MoveTarget(fSpeed));
}

// ------------------------------------------------------------------------------------- moving

// Facing the body: turned about the depth axis toward it, and mirrored (turned about the
// vertical axis) when it is on the left, so that the giant never flies upside down.
void UIItemManager::Face(Vec2 look) {
  if (!_until) return;
  Vec2 d = look - _until->transform().position().xy();
  if (d.sqrMagnitude() < 1e-8f) return;
  float a = Mathf::Atan2(d.y, d.x) * Mathf::Rad2Deg;
  if (a > 90.f || a < -90.f)
    _until->transform().SetRotation(Quat::Euler(0, 180, 180 - a));
  else
    _until->transform().SetRotation(Quat::Euler(0, 0, a));
}

void UIItemManager::MoveToward(Vec2 p, float step, Vec2 look) {
  if (!_until) return;
  Vec2 cur = _until->transform().position().xy();
  Vec2 d = p - cur;
  float len = d.magnitude();
  Vec2 next = len <= step || len < 1e-6f ? p : cur + d * (step / len);
  _until->transform().SetPosition({next.x, next.y, 0});
  Face(look);
}

void UIItemManager::ShowPips(int lit) {
  for (size_t i = 0; i < pips.size(); ++i)
    if (auto* p = pips[i].get()) p->SetActive(static_cast<int>(i) < lit);
}

void UIItemManager::SetTrail(bool on) {
  if (auto* t = trailUntil.get()) t->emitting = on;
}

// ------------------------------------------------------------------------------------- the pass

Task UIItemManager::_MoveTarget(float speed) {
  _phase = UntilPhase::Approach;
  EmitUntil("approach");
  SetTrail(true);
  bool near = false;
  for (;;) {
    Vec3 t;
    if (!_until || !RagdollRoot(t)) co_return;
    if (near) {
      Slow(0.1f);
      UntilAttack();
      co_return;
    }
    near = Vec2::Distance(_until->transform().position().xy(), t.xy()) <= minDistance;
    MoveToward(t.xy(), speed * Time::deltaTime, t.xy());
    co_await NextFrame();
  }
}

void UIItemManager::UntilAttack() {
  _bUntilAttack = false;
  ShowImage(imgFillAttack, true, 1);
  timerUntil = timeUntil;
  StartTask(_WaitAttack(fSpeed / 2));
}

Task UIItemManager::_WaitAttack(float speed) {
  _phase = UntilPhase::Window;
  EmitUntil("ready");
  bool ended = false;
  for (;;) {
    if (ended) {
      if (!_bUntilAttack) Attack();
      co_return;
    }
    timerUntil -= Time::unscaledDeltaTime;
    float g = timeUntil > 0 ? timerUntil / timeUntil : 0.f;
    if (auto* i = imgFillAttack.get()) i->SetFillAmount(g);
    ended = g <= 0 || _bUntilAttack;
    Vec3 t;
    if (_until && RagdollRoot(t)) {
      Vec2 away = _until->transform().position().xy() - t.xy();
      Vec2 dir = away.magnitude() > 1e-5f ? away.normalized() : Vec2{-1, 0};
      MoveToward(t.xy() + dir * minDistance, speed * Time::deltaTime, t.xy());
    }
    co_await NextFrame();
  }
}

// The attack control (on the ring gauge, shown during the tap window) and the window's end.
void UIItemManager::CallUntilAttack() {
  if (_phase != UntilPhase::Window || _bUntilAttack || !_until || RunReplay::active()) return;
  RunRecorder::Input(RunInput::Kind::Tap, kTapUltimateAttack);
  Attack();
}

void UIItemManager::Attack() {
  if (_phase != UntilPhase::Window || _bUntilAttack || !_until) return;
  SetTrail(false);
  Slow(0.1f);
  ShowImage(imgFillAttack, false, 0);
  _bUntilAttack = true;
  int r = Random::Range(1, 6);
  _idAttack = r - 1;
  if (auto* a = _until->animator.get()) a->SetTrigger(Until::AttackTrigger(_idAttack));
  _countAttack += 1;
  _phase = UntilPhase::Attack;
  EmitUntil("attack");
}

// The animation's lunge begins.
void UIItemManager::CanAttack() {
  if (_phase != UntilPhase::Attack) return;
  _bAttackDone = false;
  if (_until) {
    _until->ClearTouched();
    _until->Strike(true);
  }
  StartTask(IeAttack(2 * fSpeed));
}

Task UIItemManager::IeAttack(float speed) {
  _phase = UntilPhase::Lunge;
  for (;;) {
    if (_bAttackDone) co_return;
    Vec3 t;
    if (!_until || !RagdollRoot(t)) co_return;
    MoveToward(t.xy(), speed * Time::deltaTime, t.xy());
    co_await NextFrame();
  }
}

// A part touched the body (the blow), or the attack animation ended without one.
void UIItemManager::AttackDone() {
  if (_bAttackDone || _phase != UntilPhase::Lunge) return;
  bool blow = _until && _until->touched();
  if (auto* s = SoundScript::Instance) {
    s->PlayKick();
    s->PlayClipBreakBone();
  }
  if (blow) {
    if (auto* b = boom.get()) {
      b->PlayOneShot(b->clip);
      EventLog::Emit("sound", {{"name", "ultimate_boom"}});
    }
    if (auto* c = CameraControl::Instance) c->ShakeCamera(1.f);
    Vec3 at;
    if (auto* fx = blowFx.get(); fx && RagdollRoot(at)) {
      fx->transform().SetPosition({at.x, at.y, fx->transform().position().z});
      fx->gameObject()->SetActive(true);
      fx->Play("Burst", 0, 0);
    }
  }
  ShowPips(_countAttack);
  if (_until) _until->AnimateByItself(false);
  _bAttackDone = true;
  if (blow) EmitUntil("blow");
  StartTask(_ChargeUntil());
  StartTask(_MoveLeft());
  if (_countAttack >= maxCount) Show(tUICinematic, false);
}

Task UIItemManager::_ChargeUntil() {
  float t = 0;
  ShowImage(imgFillLock, true, 0);
  while (t < 1.f) {
    if (auto* i = imgFillLock.get()) i->SetFillAmount(t);
    co_await NextFrame();
    t += Time::unscaledDeltaTime;
  }
  ShowImage(imgFillLock, false, 0);
}

Task UIItemManager::_MoveLeft() {
  _phase = UntilPhase::Retreat;
  // The blow's contact lasts a moment (its pushes send the body off), then the giant lets go.
  co_await WaitRealSeconds(kBlowContactSeconds);
  if (_until) _until->Strike(false);
  co_await WaitRealSeconds(1.f - kBlowContactSeconds);
  SetTrail(true);
  Slow(1.f);
  EmitUntil("away");
  float t = 0;
  while (t < 1.f) {
    auto* cam = CameraControl::Instance;
    Camera* c = cam ? cam->cameraMain.get() : nullptr;
    if (_until && c) {
      Vec3 cp = c->transform().position();
      float x = cp.x > _until->transform().position().x ? cp.x - 60 : cp.x + 60;
      Vec3 body;
      Vec2 goal{x, cp.y};
      MoveToward(goal, fSpeed * Time::deltaTime, RagdollRoot(body) ? body.xy() : goal);
    }
    co_await NextFrame();
    t += Time::unscaledDeltaTime;
  }
  ReNewTarget();
}

void UIItemManager::ReNewTarget() {
  if (_countAttack >= maxCount) {
    EndUntil();
    return;
  }
  // This runs at the end of the retreat, itself one of the tasks stopped here: it is only marked
  // and ends when it returns.
  StopAllTasks();
  _bAttackDone = true;
  _bUntilAttack = false;
  Slow(0.5f);
  if (_until) {
    _until->AnimateByItself(true);
    _until->Strike(false);
  }
  PlaceAhead();
  StartTask(_MoveTarget(fSpeed));
}

// ------------------------------------------------------------------------------------- end

void UIItemManager::EndUntil() {
  if (auto* f = fanSim.get()) f->Hide();
  Show(btnHome, true);
  _countAttack = 0;
  _bUntilAttack = false;
  _bAttackDone = true;
  _bUntilRunning = false;
  _phase = UntilPhase::Idle;
  if (auto* pcm = PlayerControlManager::Instance) pcm->bUntilSim = false;
  Show(rUI, true);
  Show(tUICinematic, false);
  if (auto* t = trailUntil.get()) t->transform().SetParent(&transform(), true);
  if (_until) {
    _until->Strike(false);
    _until->gameObject()->SetActive(false);
  }
  if (auto* w = _winControl.get()) Show(w->win, false);
  // Normal time as the retreat left it, and hits may slow it again.
  if (auto* s = SlowMotionManager::Instance) s->CarSlow(false, 1.f);
}
