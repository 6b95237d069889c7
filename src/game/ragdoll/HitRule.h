#pragma once
// The damage step's arithmetic for one hit of a body part: how much of the part's limit the hit
// used, whether it counts at all, what it scores and which effects it earns. The part's own
// damage step (CollisionControl::_TakeDame) acts on the result.

struct HitRule {
  float total = 0;     // the amount after clamping to [0, maxForce]
  float ratio = 0;     // of maxForce; 1 for the limp zone and heavy strikers
  bool counts = false;  // ratio reached 0.3: limp limb, score, flash
  int points = 0;      // score points (0.1 of the amount below a full hit, 0.2 from 1)
  bool showBone = false;  // ratio 0.95 and up: bone overlay, ouch and blood
  bool groundDust = false;  // a ground hit from 0.35 up to 0.5: dust and a thud
  bool wholeBodyLimp = false;  // limp-zone layer

  static HitRule Evaluate(float dame, float maxForce, int idLayer);
};
