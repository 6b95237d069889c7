/*
 * Reads the flash curve and repairs its settings at set-up. Evaluate relies on the key order that
 * Awake establishes.
 */
#include "game/ragdoll/HitAnimConfig.h"

#include <algorithm>

#include "engine/core/Log.h"

float HitAnimConfig::Evaluate(float t) const {
  if (curve.empty()) return 1;
  if (t <= curve.front().x) return curve.front().y;
  if (t >= curve.back().x) return curve.back().y;
  for (size_t i = 1; i < curve.size(); ++i) {
    const auto& a = curve[i - 1];
    const auto& b = curve[i];
    if (t <= b.x) {
      float span = b.x - a.x;
      // Two keys at the same time would divide by zero, so the later one wins. Between (0, 0) and
      // (1, 1), time 0.25 gives 0.25.
      float u = span > 0 ? (t - a.x) / span : 1.f;
      return a.y + (b.y - a.y) * u;
    }
  }
  return curve.back().y;
}

void HitAnimConfig::Awake() {
  // A curve that never reaches 1 would keep a limb limp for ever; end it at 1.
  bool sorted = std::is_sorted(curve.begin(), curve.end(), [](auto& a, auto& b) { return a.x < b.x; });
  if (!sorted) {
    engine::Log::Warning("HitAnimConfig on '" + gameObject()->name + "': curve keys are not in time order; sorting");
    std::sort(curve.begin(), curve.end(), [](auto& a, auto& b) { return a.x < b.x; });
  }
  if (curve.empty() || curve.back().y < 1) {
    // The added key comes 0.1 after the last one, which keeps the order; an empty curve gets a
    // single key.
    float t = curve.empty() ? 1.f : curve.back().x + 0.1f;
    curve.push_back({t, 1});
  }
  // At zero or below, flash time would never advance and the flash would not end.
  if (speedMultiplier <= 0) speedMultiplier = 1;
}

FB_REGISTER_COMPONENT(HitAnimConfig) {
  t.Field("colorHit", &HitAnimConfig::colorHit);
  t.Field("colorHitHiden", &HitAnimConfig::colorHitHiden);
  t.Field("speedMultiplier", &HitAnimConfig::speedMultiplier);
  t.Field("curve", &HitAnimConfig::curve);
}
