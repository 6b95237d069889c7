/*
 * Poses the pusher's arms so that the hands meet the gun's grips. GunManager::Update moves the two
 * hand targets onto the grips, and LateUpdate then solves each arm from its shoulder and writes
 * the pose into the pusher's parts. Nothing is posed while bHold is off.
 */
#include "game/weapons/GunConnectIK.h"

#include <algorithm>

#include "engine/core/Registry.h"
#include "game/pusher/PlayerSimulator.h"
#include "game/pusher/SimPart.h"

using namespace engine;

namespace {
constexpr float kDeg = 57.29578f;
}

void GunConnectIK::Awake() {
  GameObject* rig = gameObject();
  if (!root && rig->childCount() > 0) root = Ref<Transform>(&rig->childAt(0)->transform, rig->childAt(0)->aliveToken());
  if (rig->childCount() > 1) {
    GameObject* hands = rig->childAt(1);
    if (!ikHandA && hands->childCount() > 0)
      ikHandA = Ref<Transform>(&hands->childAt(0)->transform, hands->childAt(0)->aliveToken());
    if (!ikHandB && hands->childCount() > 1)
      ikHandB = Ref<Transform>(&hands->childAt(1)->transform, hands->childAt(1)->aliveToken());
  }
  if (Transform* r = root.get()) {
    // GunManager hangs the resting weapon on this mount, and falls back to its own transform when
    // there is none.
    GameObject* mount = GameObject::Create("posGun", r);
    mount->transform.SetLocalPosition({0, -1.3f, 0});
    posGun = Ref<Transform>(&mount->transform, mount->aliveToken());
  }
  _pusher = GetComponentInParent<PlayerSimulator>();
}

void GunConnectIK::Reach(Vec2 s, Vec2 t, float l1, float l2, float& upper, float& fore) {
  Vec2 d = t - s;
  // Kept just short of fully stretched and fully folded, so the division below never meets zero
  // and the cosine stays within -1 to 1.
  float dist = std::clamp(d.magnitude(), std::fabs(l1 - l2) + 1e-4f, l1 + l2 - 1e-4f);
  float base = Mathf::Atan2(d.y, d.x);
  // Law of cosines for the angle at the shoulder. With both bones 1 long and the target at (1, 0),
  // c is 0.5 and the bend 60 degrees; the lower elbow gives upper -60 and fore 60.
  float c = (l1 * l1 + dist * dist - l2 * l2) / (2 * l1 * dist);
  float bend = Mathf::Acos(c);
  // Of the two elbows, the lower one.
  float a = base + bend, b = base - bend;
  float up = Mathf::Sin(a) < Mathf::Sin(b) ? a : b;
  Vec2 elbow{s.x + l1 * Mathf::Cos(up), s.y + l1 * Mathf::Sin(up)};
  Vec2 reach = s + d.normalized() * dist;
  upper = up * kDeg;
  fore = Mathf::Atan2(reach.y - elbow.y, reach.x - elbow.x) * kDeg;
}

void GunConnectIK::LateUpdate() {
  if (!bHold || !_pusher) return;
  ReachArm(2, 3, ikHandA.get());
  ReachArm(4, 5, ikHandB.get());
}

void GunConnectIK::ReachArm(int upper, int fore, Transform* target) {
  auto& parts = _pusher->simParts;
  if (!target || fore >= static_cast<int>(parts.size())) return;
  Transform& body = _pusher->transform();
  Transform& a = parts[static_cast<size_t>(upper)]->transform();
  Transform& f = parts[static_cast<size_t>(fore)]->transform();
  Vec3 s = a.localPosition();
  // The upper arm's length: from its joint to the forearm's, however big the pusher is built.
  if (_upperArm <= 0) _upperArm = std::max((f.localPosition() - s).magnitude(), 0.01f);
  float l1 = _upperArm, l2 = _upperArm * kForearmShare;
  // The target is brought into the pusher's space, where the arm's joint positions are taken to
  // be.
  Vec3 t = body.InverseTransformPoint(target->position());
  float u = 0, v = 0;
  Reach({s.x, s.y}, {t.x, t.y}, l1, l2, u, v);
  // A bone at rotation 0 hangs straight down.
  a.SetLocalRotation(Quat::Euler(0, 0, u + 90));
  // The forearm does not ride on the upper arm, as both positions share one space, so it is moved
  // to the elbow by hand.
  f.SetLocalPosition({s.x + l1 * Mathf::Cos(u / kDeg), s.y + l1 * Mathf::Sin(u / kDeg), s.z});
  f.SetLocalRotation(Quat::Euler(0, 0, v + 90));
}

FB_REGISTER_COMPONENT(GunConnectIK) {
  t.Field("root", &GunConnectIK::root);
  t.Field("ikHandA", &GunConnectIK::ikHandA);
  t.Field("ikHandB", &GunConnectIK::ikHandB);
}
