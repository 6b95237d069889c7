/*
 * Each frame moves the object part of the way to its target, along an arc around the world origin.
 */
#include "game/presentation/bgAutomove.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Registry.h"
#include "engine/core/Time.h"

using namespace engine;

Vec3 bgAutomove::Slerp(Vec3 a, Vec3 b, float t) {
  t = std::clamp(t, 0.f, 1.f);
  float la = a.magnitude(), lb = b.magnitude();
  // A point at the origin has no direction, so the move is linear.
  if (la < 1e-6f || lb < 1e-6f) return a + (b - a) * t;
  Vec3 na = a * (1.f / la), nb = b * (1.f / lb);
  float d = std::clamp(na.x * nb.x + na.y * nb.y + na.z * nb.z, -1.f, 1.f);
  float ang = Mathf::Acos(d);
  float len = la + (lb - la) * t;
  // Nearly equal directions would divide by a sine close to zero.
  if (ang < 1e-5f) return na * len;
  Vec3 dir = (na * Mathf::Sin((1 - t) * ang) + nb * Mathf::Sin(t * ang)) * (1.f / Mathf::Sin(ang));
  return dir.normalized() * len;
}

void bgAutomove::Update() {
  auto* tg = target.get();
  if (!tg) return;
  Vec3 p = tg->position();
  // The fraction is clamped to 1, so a long frame cannot overshoot.
  transform().SetPosition(Slerp(transform().position(), Vec3{p.x, p.y, 0}, smoother * Time::deltaTime));
}

FB_REGISTER_COMPONENT(bgAutomove) {
  t.Field("target", &bgAutomove::target);
  t.Field("smoother", &bgAutomove::smoother);
}
