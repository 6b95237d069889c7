/*
 * Carries one fan between its home parent and the thing it rides on. GoTarget starts a task that
 * flies the fan frame by frame, then attaches it, sets the low-score flag and runs the caller's
 * callback; GoTargetFast attaches at once and leaves the score alone. StopMode and Hide both bring
 * the fan back, but only StopMode clears the flag. Awake has to store the home parent first,
 * because Hide returns the fan to it.
 */
#include "game/items/FanItem.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "game/scoring/ScoreManager.h"

using namespace engine;

namespace {
Ref<Transform> RefOf(Transform* t) { return t ? Ref<Transform>(t, t->gameObject()->aliveToken()) : Ref<Transform>(); }
}  // namespace

void FanItem::Awake() {
  if (Transform* p = transform().parent()) _home = RefOf(p);
}

void FanItem::Attach(Transform* target, Vec3 local, bool raised) {
  transform().SetParent(target, false);
  transform().SetLocalPosition(local);
  transform().SetLocalRotation(Quat::identity());
  if (auto* a = tArt.get()) a->SetLocalPosition(raised ? artOnHead : Vec3::zero());
  _attached = true;
}

void FanItem::GoTarget(Transform* target, std::function<void()> a, bool bHead) {
  if (!target) return;
  gameObject()->SetActive(true);
  if (_flying) StopTask(_flight);
  _flying = true;
  _flight = StartTask(IeGoTarget(RefOf(target), std::move(a), bHead));
}

Task FanItem::IeGoTarget(Ref<Transform> target, std::function<void()> a, bool bHead) {
  float elapsed = 0;
  for (;;) {
    Transform* t = target.get();
    if (!t) {
      _flying = false;
      co_return;
    }
    Vec3 p = transform().position();
    Vec3 goal = t->position();
    Vec2 d = goal.xy() - p.xy();
    // After more than a second of game time the fan attaches wherever it is, so a target that
    // outruns it cannot keep it flying.
    if (d.sqrMagnitude() < 1e-10f || elapsed > 1.f) break;
    float step = fSpeed * Time::deltaTime;
    Vec2 next = d.magnitude() <= step ? goal.xy() : p.xy() + d.normalized() * step;
    transform().SetPosition({next.x, next.y, 0});
    elapsed += Time::deltaTime;
    co_await NextFrame();
  }
  // Cleared before the callback runs, so a callback that hides the fan does not stop the task it
  // is running in.
  _flying = false;
  Transform* t = target.get();
  if (!t) co_return;
  if (auto* sm = ScoreManager::Instance) sm->bLowScore = true;
  Attach(t, bHead ? Vec3::zero() : Vec3{0, -0.5f, 0}, bHead);
  if (auto* h = hum.get()) h->Play();
  if (a) a();
}

void FanItem::GoTargetFast(Transform* target) {
  if (!target) return;
  gameObject()->SetActive(true);
  Attach(target, Vec3::zero(), false);
}

void FanItem::StopMode() {
  if (auto* sm = ScoreManager::Instance) sm->bLowScore = false;
  Hide();
}

void FanItem::Hide() {
  if (_flying) {
    StopTask(_flight);
    _flying = false;
  }
  if (auto* h = hum.get()) h->Stop();
  transform().SetParent(_home.get(), true);
  _attached = false;
  gameObject()->SetActive(false);
}

FB_REGISTER_COMPONENT(FanItem) {
  t.Field("fSpeed", &FanItem::fSpeed);
  t.Field("tArt", &FanItem::tArt);
  t.Field("artOnHead", &FanItem::artOnHead);
  t.Field("hum", &FanItem::hum);
}
