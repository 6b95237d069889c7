/*
 * Judges one hit without side effects: damage is capped at the limit, and below a ratio of 0.3
 * nothing counts.
 */
#include "game/ragdoll/HitRule.h"

#include <algorithm>

#include "game/flow/PhysicsNames.h"

HitRule HitRule::Evaluate(float dame, float maxForce, int idLayer) {
  HitRule h;
  h.total = std::clamp(dame, 0.f, std::max(maxForce, 0.f));
  if (idLayer == Layers::LimpZone) {
    h.wholeBodyLimp = true;
    h.ratio = 1;
  } else {
    h.ratio = maxForce > 0 ? h.total / maxForce : 0.f;
    if (idLayer == Layers::Heavy) h.ratio = 1;
    if (h.ratio < 0.3f) return h;
  }
  h.counts = true;
  // A full hit pays double: with a limit of 100, damage 80 gives 8 points and 120 gives 20.
  h.points = static_cast<int>(h.total * (h.ratio < 1 ? 0.1f : 0.2f));
  h.showBone = h.ratio >= 0.95f;
  // Compared in double precision: a single-precision 0.35 lies just below and does not pass.
  h.groundDust = h.ratio < 0.5f && idLayer == Layers::Ground && static_cast<double>(h.ratio) >= 0.35;
  return h;
}
