// The strike power steps, as a table.
#include <gtest/gtest.h>

#include "game/flow/PlayerControlManager.h"

namespace {

// Table test that PlayerControlManager::Quantise lifts a raw power to the next fifth, with both
// lose flags following from the step it lands on.
struct PowerCase {
  float raw;
  float ratio;
  bool pusherLose, carBreakLose;
};

TEST(StrikePower, QuantisedWithInclusiveUpperBounds) {
  // A bound belongs to its own step: 0.2 stays 0.2, 0.2000001 becomes 0.4, and 0 still gives 0.2.
  const PowerCase cases[] = {
      {0.0f, 0.2f, true, true},  {0.2f, 0.2f, true, true},   {0.2000001f, 0.4f, true, true},
      {0.4f, 0.4f, true, true},  {0.41f, 0.6f, false, true}, {0.6f, 0.6f, false, true},
      {0.8f, 0.8f, false, false}, {0.8000001f, 1.0f, false, false}, {1.0f, 1.0f, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "raw " << c.raw);
    auto p = PlayerControlManager::Quantise(c.raw);
    EXPECT_FLOAT_EQ(p.ratio, c.ratio);
    EXPECT_EQ(p.pusherLose, c.pusherLose);
    EXPECT_EQ(p.carBreakLose, c.carBreakLose);
  }
}

}  // namespace
