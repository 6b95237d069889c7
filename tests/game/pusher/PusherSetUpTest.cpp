// The pusher of a freshly built game scene: its joints carry the tuning tables' limits and
// springs, it stands frozen with its colliders off, and knocked over it bends within its limits.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/Physics.h"
#include "game/flow/BadLogic.h"
#include "game/flow/PlayerControlManager.h"
#include "game/pusher/PlayerSimulator.h"
#include "game/pusher/SimPart.h"
#include "game/ragdoll/PlayerAngle.h"

#include "GameFixture.h"

using namespace engine;

namespace {

// Both tests read the state of bodies and joints directly, so the event hook is left empty.
class PusherSetUp : public GameSceneTest<> {
 protected:
  void OnEvent(std::string_view, const EventField*, size_t) override {}
};

// Compares each part with the table rows of its own id. The values are expected to be copied
// unchanged, hence the exact comparisons.
TEST_F(PusherSetUp, JointsTakeTheTablesAndThePusherStandsFrozenWithoutColliders) {
  PlayerSimulator* sim = pcm->playerSimulator;
  PlayerAngle* angles = pcm->playerAngle.get();
  ASSERT_NE(sim, nullptr);
  ASSERT_NE(angles, nullptr);
  ASSERT_EQ(sim->simParts.size(), 14u);
  for (SimPart* p : sim->simParts) {
    SCOPED_TRACE(testing::Message() << "part " << p->id);
    ASSERT_NE(p->rg, nullptr);
    EXPECT_TRUE(p->rg->isKinematic);
    EXPECT_FALSE(p->rg->detectCollisions);
    ASSERT_FALSE(p->colls.empty());
    for (Collider* c : p->colls) EXPECT_FALSE(c->enabled()) << "colliders are off until the pusher is hit";
    // Part 1 is the root that the others hang from, so it is checked for its constraints and skips
    // the hinge checks.
    if (p->id == 1) {
      EXPECT_EQ(p->rg->constraints, BadLogic::RigidbodyConstraint) << "the root is held to the plane";
      continue;
    }
    HingeJoint* h = p->hingeJoints;
    ASSERT_NE(h, nullptr);
    const JAngle& lim = angles->jAnglesCollison[static_cast<size_t>(p->id)];
    const PartSpring& spr = angles->rartSprings[static_cast<size_t>(p->id)];
    EXPECT_TRUE(h->useLimits);
    EXPECT_EQ(h->limits.min, lim.min);
    EXPECT_EQ(h->limits.max, lim.max);
    EXPECT_TRUE(h->useSpring);
    EXPECT_EQ(h->spring.spring, spr.spring);
    // The names differ between table and joint: force is the damper and angle the target position.
    EXPECT_EQ(h->spring.damper, spr.force);
    EXPECT_EQ(h->spring.targetPosition, spr.angle);
    int parent = angles->idPartsConnect[static_cast<size_t>(p->id)];
    // The parent's id is used directly as an index, so this relies on simParts being ordered by
    // id, with part n at position n.
    EXPECT_EQ(h->connectedBody.get(), sim->simParts[static_cast<size_t>(parent)]->rg);
  }
}

TEST_F(PusherSetUp, KnockedOverItBendsWithinItsLimits) {
  PlayerSimulator* sim = pcm->playerSimulator;
  PlayerAngle* angles = pcm->playerAngle.get();
  ASSERT_NE(sim, nullptr);
  // Releases the pusher from the frozen state that the other test checks; the frames below let
  // physics bend it.
  sim->CollisionPlayer();
  float bent = 0;
  for (int i = 0; i < 120; ++i) {
    Frames(1);
    for (SimPart* p : sim->simParts) {
      // Parts without a hinge, such as a root, have no angle to check.
      if (!p->hingeJoints) continue;
      const JAngle& lim = angles->jAnglesCollison[static_cast<size_t>(p->id)];
      float a = p->hingeJoints->angle();
      bent = std::max(bent, std::fabs(a));
      // Limits are checked on each frame, not just at the end, with 8 degrees of slack for a
      // moving joint: one limited to 0 to 90 may read from -8 to 98.
      EXPECT_GE(a, lim.min - 8.f) << "part " << p->id;
      EXPECT_LE(a, lim.max + 8.f) << "part " << p->id;
    }
  }
  // A pusher that stayed frozen would pass the limit checks without moving, so at least one joint
  // must have turned more than 5 degrees either way.
  EXPECT_GT(bent, 5.f) << "a knocked-over pusher bends at its joints";
}

}  // namespace
