/*
 * Moves the camera after its targets and sets its size. A follow step drops targets that are gone,
 * reduces the rest to one aim point and moves there; FixedUpdate or Update runs it, and neither
 * does while bLock is set. Awake ends in ResetCamera, which locks following, so StartCamera (or
 * clearing bLock) has to come before the camera follows anything. The shake and the return from
 * vehicle mode are tasks spread over frames, and ResetCamera stops both.
 */
#include "game/presentation/CameraControl.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Random.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "game/flow/ComfortSettings.h"
#include "game/flow/PlayerControlManager.h"
#include "game/screens/GUIManager.h"

using namespace engine;

namespace {
// The owner's alive token lets the reference turn empty once the object is gone, which Sync relies
// on to drop the target.
Ref<Transform> RefOf(Transform* t) {
  if (!t) return {};
  return Ref<Transform>(t, t->gameObject()->aliveToken());
}

Vec3 MoveTowards(Vec3 cur, Vec3 target, float maxDelta) {
  Vec3 d = target - cur;
  float len = d.magnitude();
  // Within reach the target itself is returned, so the camera lands on it without overshooting:
  // over a distance of 10 with maxDelta 4 it stands at 4, 8, then 10.
  if (len <= maxDelta || len == 0) return target;
  return cur + d * (maxDelta / len);
}
}  // namespace

// ------------------------------------------------------------------ targets

void CameraControl::AddTarget(Transform* t) {
  if (!t) return;
  // A transform listed twice would weigh double in the averaged aim point.
  for (auto& r : listTarget)
    if (r.get() == t) return;
  listTarget.push_back(RefOf(t));
}

void CameraControl::ClearTarget(Transform* t) {
  for (size_t i = 0; i < listTarget.size(); ++i)
    if (listTarget[i].get() == t) {
      listTarget.erase(listTarget.begin() + (std::ptrdiff_t)i);
      return;
    }
}

void CameraControl::RemoveAllTarget() { listTarget.clear(); }

void CameraControl::FocusPlayer(Transform* t) {
  listTarget.clear();
  AddTarget(t);
  sizeZoom = 10;
  bSmoothness = true;
}

void CameraControl::AddVehicle(Transform* t) {
  if (t) listTarget.push_back(RefOf(t));
  bSmoothness = true;
}

void CameraControl::RemoveVehicle() {
  // The first target stays; with a single target nothing is removed.
  if (listTarget.size() > 1) listTarget.erase(listTarget.begin() + 1);
  bSmoothness = false;
}

void CameraControl::FixOnSkip() {
  RemoveAllTarget();
  if (auto* p = PlayerControlManager::Instance) p->FixOnSkip();
}

// ------------------------------------------------------------------ states

void CameraControl::StartCamera() {
  // Sync raises this by 1 per smooth step up to _fOriginalSm, so following starts gently.
  fSmoothness = 1;
  bFixedUpdate = true;
  bLock = false;
  bSmoothness = true;
}

void CameraControl::ResetCamera() {
  StopAllTasks();
  // A shake or a return from vehicle mode cut short here would otherwise leave its flag set for
  // good (no more shakes, no more zoom by speed).
  if (_bShake) {
    _bShake = false;
  }
  _bVehicleMode = false;
  bSmoothness = false;
  bLock = true;
  SetSize(sizeOr);
  if (auto* p = posStart.get())
    if (auto* c = CamTransform()) c->SetPosition(p->position());
}

void CameraControl::VehicleMode(bool b, Vec3 pos, Transform* t) {
  if (b) {
    // Moves following from FixedUpdate to Update and, like _bVehicleMode, keeps UpdateSizeCamera
    // from touching the size set below.
    bFixedUpdate = false;
    _bVehicleMode = true;
    if (auto* c = CamTransform()) c->SetPosition(Vec3(pos.x, pos.y, -10));
    bSmoothness = false;
    SetSize(sizeOr + sizeZoom);
  } else {
    StartTask(IeSmoothZoom(sizeOr, RefOf(t)));
  }
}

// Leaves vehicle mode in stages: following resumes after 0.5 s, and 2.5 s later the size shrinks
// by 0.01 a frame until it is no longer above value. From 16 to 13 that takes about 300 frames.
// _bVehicleMode stays set until the end so that the zoom by speed does not work against the
// shrinking.
Task CameraControl::IeSmoothZoom(float value, Ref<Transform> t) {
  co_await WaitRealSeconds(0.5f);
  bFixedUpdate = true;
  bSmoothness = true;
  // The target may have gone during the wait; AddTarget ignores the null it then gets.
  AddTarget(t.get());
  fSmoothness = 5;
  co_await WaitRealSeconds(2.5f);
  bool done = false;
  while (!done) {
    float s = orthographicSize();
    if (value < s)
      s -= 0.01f;
    else
      done = true;
    SetSize(s);
    co_await NextFrame();
  }
  _bVehicleMode = false;
}

void CameraControl::ShowPreviewCar(bool b, Vec3 newPos) {
  auto* c = CamTransform();
  if (!c) return;
  if (b) {
    if (auto* g = GUIManager::Instance) g->OffLine();
    // Kept for the closing call. The size also moves by 3 relative to its current value, so each
    // call with true needs one with false after it.
    _latePos = c->position();
    c->SetPosition(Vec3(newPos.x, _latePos.y, newPos.z - 10));
    SetSize(orthographicSize() + 3);
  } else {
    c->SetPosition(_latePos);
    SetSize(orthographicSize() - 3);
  }
}

// ------------------------------------------------------------------ zoom

float CameraControl::ZoomedSize(float size, float fSpeed, float maxSpeed, float sizeOr, float sizeZoom) {
  // Written as a negation so that a NaN maximum is turned away along with zero and negative ones.
  if (!(maxSpeed > 0)) return size;
  float q = fSpeed / maxSpeed;
  float r = std::min(q, 1.f);
  float t = Mathf::Clamp01(q);
  // Smoothstep weight: low speeds barely move the size, full speed reaches wanted in one step.
  // With size and sizeOr 13, sizeZoom 3 and half speed, s is 0.5, wanted is 14 and the result is
  // 13.5.
  float s = 3 * t * t - 2 * t * t * t;
  float wanted = sizeOr - 0.5f + r * sizeZoom;
  return size + (wanted - size) * s;
}

void CameraControl::UpdateSizeCamera(float fSpeed, float maxSpeed) {
  if (_bVehicleMode || !bFixedUpdate) return;
  SetSize(ZoomedSize(orthographicSize(), fSpeed, maxSpeed, sizeOr, sizeZoom));
}

// ------------------------------------------------------------------ shake

void CameraControl::ShakeCamera() { ShakeCamera(1.f); }

void CameraControl::ShakeCamera(float strength) {
  // A second shake would take its resting position from a camera that is already displaced.
  if (_bShake) return;
  _shakeStrength = strength;
  auto* c = CamTransform();
  if (!c) return;
  _posOriginalShake = c->position();
  _bShake = true;
  StartTask(IeShake());
}

Task CameraControl::IeShake() {
  float left = duration;
  while (left > 0) {
    // Counted in unscaled time, so the shake lasts as long in slow motion as at normal speed.
    left -= Time::unscaledDeltaTime;
    if (auto* c = CamTransform()) {
      float u = Random::Range(-1.1f, 1.1f);
      float v = Random::Range(-1.1f, 1.1f);
      // The reduced setting keeps the shake's course (and its draws of randomness) but not its size.
      float a = shakeamout * _shakeStrength *
                (ComfortSettings::flashes() == FlashMode::Reduced ? ComfortSettings::kReducedShake : 1.f);
      // Offset from the stored position rather than the current one, so that the displacements do
      // not add up from frame to frame.
      c->SetPosition(_posOriginalShake + Vec3(u * a, v * a, 0));
    }
    co_await NextFrame();
  }
  if (auto* c = CamTransform()) c->SetPosition(_posOriginalShake);
  _bShake = false;
}

// ------------------------------------------------------------------ follow

Vec2 CameraControl::AimPoint(const Vec2* p, int count, bool followFirst, float range) {
  if (count <= 0) return {};
  if (followFirst) return p[0];
  // Two targets are not averaged: the aim lies range away from the first, towards the second. From
  // (0, 0) and (10, 0) with range 4 it is (4, 0).
  if (count == 2) {
    Vec2 d = p[1] - p[0];
    float len = d.magnitude();
    if (len == 0) return p[0];
    return p[0] + d * (range / len);
  }
  Vec2 sum{};
  for (int i = 0; i < count; ++i) sum = sum + p[i];
  return sum * (1.f / (float)count);
}

void CameraControl::Sync() {
  // (No shake on the space bar: it strikes, and a shake draws on the attempt's random stream,
  // so a strike from the keyboard would fly otherwise than its replay.)
  // Targets that are gone no longer count.
  std::erase_if(listTarget, [](const Ref<Transform>& r) { return !r; });
  if (listTarget.empty()) return;

  constexpr int kMax = 16;
  Vec2 pts[kMax];
  // Only the first 16 targets count towards the aim, which keeps the writes inside pts.
  int n = std::min((int)listTarget.size(), kMax);
  for (int i = 0; i < n; ++i) {
    Vec3 p = listTarget[(size_t)i]->position();
    pts[i] = Vec2(p.x, p.y);
  }
  Vec2 aim = AimPoint(pts, n, bFollowPlayer, rangePlayer);
  aim = aim + (_bVehicleMode ? offsetCar : offset);
  _target = Vec3(aim.x, aim.y, -10);

  auto* c = CamTransform();
  if (!c) return;
  if (bSmoothness) {
    // From 1 with _fOriginalSm 10, full speed is reached after nine steps.
    if (fSmoothness < _fOriginalSm) fSmoothness += 1;
    c->SetPosition(MoveTowards(c->position(), _target, fSmoothness * Time::fixedDeltaTime));
  } else {
    c->SetPosition(_target);
  }
}

void CameraControl::FixedUpdate() {
  if (!bLock && bFixedUpdate) Sync();
}

void CameraControl::Update() {
  if (!bLock && !bFixedUpdate) Sync();
}

// ------------------------------------------------------------------ view

bool CameraControl::BCheckTarget(Vec3 pos) const {
  auto* cam = cameraMain.get();
  if (!cam) return false;
  Vec3 v = cam->WorldToViewportPoint(pos);
  return v.x > 0 && v.x < 1 && v.y > 0 && v.y < 1;
}

float CameraControl::orthographicSize() const {
  auto* cam = cameraMain.get();
  // Without a camera the size reads as sizeOr, so IeSmoothZoom, which is given sizeOr as its goal,
  // ends its loop at once.
  return cam ? cam->orthographicSize : sizeOr;
}

void CameraControl::SetSize(float s) {
  if (auto* cam = cameraMain.get()) cam->orthographicSize = s;
}

Transform* CameraControl::CamTransform() const {
  if (auto* cam = cameraMain.get()) return &cam->transform();
  return &transform();
}

void CameraControl::Awake() {
  if (!Instance) Instance = this;
  // Saved before StartCamera can lower fSmoothness to 1, since this is the ceiling the ramp climbs
  // back to.
  _fOriginalSm = fSmoothness;
  SetSize(sizeOr);
  ResetCamera();
}

void CameraControl::OnDestroy() {
  // Only the holder clears Instance, so destroying a second CameraControl leaves the first one
  // reachable.
  if (Instance == this) Instance = nullptr;
}

FB_REGISTER_COMPONENT(CameraControl) {
  t.Field("cameraMain", &CameraControl::cameraMain);
  t.Field("levelbackground", &CameraControl::levelbackground);
  t.Field("posStart", &CameraControl::posStart);
  t.Field("fSmoothness", &CameraControl::fSmoothness);
  t.Field("bFixedUpdate", &CameraControl::bFixedUpdate);
  t.Field("bFollowPlayer", &CameraControl::bFollowPlayer);
  t.Field("rangePlayer", &CameraControl::rangePlayer);
  t.Field("sizeOr", &CameraControl::sizeOr);
  t.Field("sizeZoom", &CameraControl::sizeZoom);
  t.Field("offset", &CameraControl::offset);
  t.Field("offsetCar", &CameraControl::offsetCar);
  t.Field("shakeamout", &CameraControl::shakeamout);
  t.Field("duration", &CameraControl::duration);
  t.Operation("StartCamera", &CameraControl::StartCamera);
  t.Operation("ResetCamera", &CameraControl::ResetCamera);
  t.Operation("RemoveAllTarget", &CameraControl::RemoveAllTarget);
  // The cast picks the overload without arguments.
  t.Operation("ShakeCamera", static_cast<void (CameraControl::*)()>(&CameraControl::ShakeCamera));
  t.Operation("RemoveVehicle", &CameraControl::RemoveVehicle);
  t.Operation("FixOnSkip", &CameraControl::FixOnSkip);
}
