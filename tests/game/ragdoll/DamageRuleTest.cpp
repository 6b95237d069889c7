// The damage step's thresholds, as a table.
#include <gtest/gtest.h>

#include "game/flow/PhysicsNames.h"
#include "game/ragdoll/HitRule.h"

namespace {

struct HitCase {
  float ratio;  // of the part's limit
  int layer;
  bool counts, showBone, dust;
  int points;   // for a limit of 100
};

TEST(DamageRule, ThresholdsOfTheDamageStep) {
  const float limit = 100;
  const HitCase cases[] = {
      {0.29f, Layers::Default, false, false, false, 0},   // below 0.3 nothing happens
      {0.3f, Layers::Default, true, false, false, 3},     // limp limb, flash, 0.1 of the amount
      {0.3f, Layers::Ground, true, false, false, 3},    // a ground hit below 0.35 raises no dust
      {0.35f, Layers::Ground, true, false, false, 3},   // exactly 0.35 in single precision falls short
      {0.36f, Layers::Ground, true, false, true, 3},    // 0.35..0.5 on the ground: dust and a thud
      {0.36f, Layers::Default, true, false, false, 3},    // ... only on the ground
      {0.5f, Layers::Ground, true, false, false, 5},    // from 0.5 no dust
      {0.94f, Layers::Default, true, false, false, 9},
      {0.95f, Layers::Default, true, true, false, 9},     // the bone level, still at the 0.1 rate
      {0.99f, Layers::Default, true, true, false, 9},     // 0.099 of the limit
      {1.0f, Layers::Default, true, true, false, 20},     // a full hit scores at 0.2
      {3.0f, Layers::Default, true, true, false, 20},     // clamped to the limit
      {0.0f, Layers::LimpZone, true, true, false, 0},     // limp zone: full rate of its own (zero) amount
      {0.4f, Layers::LimpZone, true, true, false, 8},
      {0.1f, Layers::Heavy, true, true, false, 2},     // heavy striker: full even when soft
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "ratio " << c.ratio << " layer " << c.layer);
    HitRule h = HitRule::Evaluate(c.ratio * limit, limit, c.layer);
    EXPECT_EQ(h.counts, c.counts);
    EXPECT_EQ(h.showBone, c.showBone);
    EXPECT_EQ(h.groundDust, c.dust);
    EXPECT_EQ(h.points, c.points);
    EXPECT_EQ(h.wholeBodyLimp, c.layer == Layers::LimpZone);
  }
}

TEST(DamageRule, NegativeAmountsClampToZero) {
  HitRule h = HitRule::Evaluate(-50, 40, Layers::Default);
  EXPECT_EQ(h.total, 0);
  EXPECT_FALSE(h.counts);
}

}  // namespace
