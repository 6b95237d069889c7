// The attempt in the real game scene (shipped content), driven frame by frame: the strike's force
// split between the root part and the others, and the rest countdown with its interruptions.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/Events.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/store/Store.h"
#include "game/flow/BadLogic.h"
#include "game/flow/Cinematic.h"
#include "game/flow/NewBar.h"
#include "game/flow/PlayerControlManager.h"
#include "game/pusher/PlayerSimulator.h"
#include "game/ragdoll/CollisionControl.h"
#include "game/ragdoll/DirectionAddForce.h"
#include "game/ragdoll/PlayerMovement.h"

#include "GameFixture.h"

using namespace engine;

namespace {

struct Seen {
  std::string type, text;
  double t;
};

class Attempt : public GameSceneTest<> {
 protected:
  void OnEvent(std::string_view type, const EventField* f, size_t n) override {
    Seen s{std::string(type), "", Time::unscaledTime};
    for (size_t i = 0; i < n; ++i)
      if (f[i].key == "text") s.text = std::string(f[i].s);
    events.push_back(s);
  }
  std::vector<Seen> Of(const std::string& type) const {
    std::vector<Seen> out;
    for (auto& e : events)
      if (e.type == type) out.push_back(e);
    return out;
  }
  // Lets the standing ragdoll collapse on the spot: physical, no damage, no push.
  void Collapse() { pcm->playerMovement->_ADDFORCE({}, 0.f, false); }
  // Runs until the rest check (re)starts; returns its real start time.
  double UntilCheckStarts(int maxFrames = 1200) {
    bool was = pcm->playerMovement->startChecking();
    for (int i = 0; i < maxFrames; ++i) {
      Frames(1);
      bool now = pcm->playerMovement->startChecking();
      if (now && !was) return Time::unscaledTime;
      was = now;
    }
    ADD_FAILURE() << "the rest check never started";
    return 0;
  }

  std::vector<Seen> events;
};

TEST_F(Attempt, StrikePushesTheRootTenTimesHarderThanEveryOtherPart) {
  pcm->PowerTest(1.0f);
  PlayerMovement* pm = pcm->playerMovement;
  // Frame by frame until the push is pending (it acts in the next physics step).
  bool pushed = false;
  for (int i = 0; i < 600 && !pushed; ++i) {
    Frames(1);
    pushed = Body(1)->_force.x != 0 || Body(1)->_force.y != 0;
  }
  ASSERT_TRUE(pushed) << "the strike never pushed the ragdoll";
  DirectionAddForce* d = pm->directionI;
  ASSERT_NE(d, nullptr);
  Vec2 root = Body(1)->_force;
  EXPECT_NEAR(root.x, pm->power * d->Direction.x, 1e-2f * pm->power);
  EXPECT_NEAR(root.y, pm->power * d->Direction.y, 1e-2f * pm->power);
  for (int i = 0; i < PlayerMovement::kParts; ++i) {
    if (i == 1) continue;
    SCOPED_TRACE(testing::Message() << "part " << i);
    EXPECT_NEAR(Body(i)->_force.x * 10, root.x, 1e-3f * std::abs(root.x));
    EXPECT_NEAR(Body(i)->_force.y * 10, root.y, 1e-3f * std::abs(root.y));
  }
  // A second hit moment in the same attempt pushes nothing more.
  Frames(2);
  pcm->CallAdForce(0);
  Frames(1);
  EXPECT_EQ(Body(1)->_force.x, 0.f);
}

TEST_F(Attempt, RestCountdownShowsThreeTwoOneAndEndsAfterThreePointNineSeconds) {
  BadLogic::playing = true;
  Collapse();
  double start = UntilCheckStarts();
  // Keep the earliest start: the check may have restarted while the body settled.
  events.clear();
  for (int i = 0; i < 400 && Of("attempt_end").empty(); ++i) {
    Frames(1);
    if (!pcm->playerMovement->startChecking() && Of("attempt_end").empty()) {
      start = UntilCheckStarts();
      events.clear();
    }
  }
  auto cd = Of("countdown");
  auto end = Of("attempt_end");
  ASSERT_EQ(end.size(), 1u);
  ASSERT_EQ(cd.size(), 3u);
  EXPECT_EQ(cd[0].text, "3");
  EXPECT_EQ(cd[1].text, "2");
  EXPECT_EQ(cd[2].text, "1");
  const double frame = 1.0 / 60 + 1e-9;
  EXPECT_NEAR(cd[0].t - start, 1.5, frame);
  EXPECT_NEAR(cd[1].t - start, 2.0, frame);
  EXPECT_NEAR(cd[2].t - start, 3.0, frame);
  EXPECT_NEAR(end[0].t - start, 3.9, frame);
  EXPECT_FALSE(BadLogic::playing);
  EXPECT_TRUE(BadLogic::pause) << "the end of the attempt pauses the game";
}

TEST_F(Attempt, PausingStopsTheCountdownAndItStartsOverAfterwards) {
  BadLogic::playing = true;
  Collapse();
  // Wait for a countdown that reaches "3", then pause for two seconds.
  for (int i = 0; i < 1200 && Of("countdown").empty(); ++i) Frames(1);
  ASSERT_FALSE(Of("countdown").empty());
  BadLogic::PauseGame();
  Frames(120);
  EXPECT_TRUE(Of("attempt_end").empty()) << "no end while paused";
  EXPECT_FALSE(pcm->playerMovement->startChecking());
  BadLogic::UnPauseGame();
  events.clear();
  double restart = UntilCheckStarts();
  for (int i = 0; i < 400 && Of("attempt_end").empty(); ++i) Frames(1);
  auto end = Of("attempt_end");
  ASSERT_EQ(end.size(), 1u);
  EXPECT_NEAR(end[0].t - restart, 3.9, 1.0 / 60 + 1e-9) << "counted again from 3.5";
}

TEST_F(Attempt, MovingAwayFromTheRestPointAbandonsTheCountdown) {
  BadLogic::playing = true;
  Collapse();
  for (int i = 0; i < 1200; ++i) {
    Frames(1);
    auto cd = Of("countdown");
    if (!cd.empty() && cd.back().text == "2") break;
  }
  ASSERT_FALSE(Of("countdown").empty());
  ASSERT_EQ(Of("countdown").back().text, "2");
  // A shove carries the body well beyond one unit.
  for (auto* p : pcm->playerMovement->collisionControls) p->Rgbr->SetVelocity({12, 14, 0});
  Frames(12);
  EXPECT_FALSE(pcm->playerMovement->startChecking()) << "the shove ends the running countdown";
  EXPECT_TRUE(Of("attempt_end").empty());
  events.clear();
  double restart = UntilCheckStarts();
  for (int i = 0; i < 600 && Of("attempt_end").empty(); ++i) Frames(1);
  auto cd = Of("countdown");
  ASSERT_FALSE(Of("attempt_end").empty()) << "a new countdown ends the attempt";
  ASSERT_GE(cd.size(), 3u);
  EXPECT_EQ(cd[cd.size() - 3].text, "3");
  EXPECT_GT(Of("attempt_end")[0].t - restart, 3.9 - 1.0 / 60);
}

TEST_F(Attempt, ResetSceneBringsBackTheBarTheStandingRagdollAndThePusher) {
  pcm->PowerTest(1.0f);
  Frames(150);  // the strike has landed, the pusher is not yet hidden (3 s)
  PlayerMovement* flown = pcm->playerMovement;
  ASSERT_FALSE(Body(1)->isKinematic) << "the strike made the body physical";
  pcm->ResetScene();
  Frames(240);  // beyond the 3 s at which a pending hide would have fired
  EXPECT_TRUE(pcm->playerSimulator->gameObject()->activeSelf()) << "the reset cancels the pending hide";
  EXPECT_EQ(pcm->playerMovement, flown) << "an unbroken ragdoll is only moved back";
  EXPECT_TRUE(Body(1)->isKinematic);
  EXPECT_TRUE(pcm->newBar->IsSwinging());
  EXPECT_FALSE(BadLogic::playing);
  Vec3 stand = pcm->posPlayer[1]->position();
  EXPECT_NEAR(pcm->playerMovement->transform().position().x, stand.x, 1e-4f);
  // The next attempt strikes again.
  pcm->PowerTest(1.0f);
  bool pushed = false;
  for (int i = 0; i < 600 && !pushed; ++i) {
    Frames(1);
    pushed = Body(1)->_force.x != 0;
  }
  EXPECT_TRUE(pushed);
}

TEST_F(Attempt, AWeakStrikeIsHitBackScoresNothingAndEndsTwoPointEightSecondsAfterTheKnock) {
  NewBar* bar = pcm->newBar.get();
  ASSERT_NE(bar, nullptr);
  for (int i = 0; i < 600 && !(bar->IsSwinging() && bar->GetRatio() <= 0.15f); ++i) Frames(1);
  ASSERT_LE(bar->GetRatio(), 0.15f) << "the bar never swung low";
  pcm->OnFinishPress();
  ASSERT_EQ(Of("strike").size(), 1u);
  EXPECT_TRUE(pcm->bPusherLose);
  EXPECT_FLOAT_EQ(pcm->ratio, 0.2f);
  double knocked = -1;
  for (int i = 0; i < 60 * 20 && Of("attempt_end").empty(); ++i) {
    Frames(1);
    if (knocked < 0 && pcm->playerSimulator->attackedByPlayer()) knocked = Time::unscaledTime;
  }
  ASSERT_GE(knocked, 0) << "the ragdoll never hit the pusher back";
  auto end = Of("attempt_end");
  ASSERT_EQ(end.size(), 1u);
  EXPECT_NEAR(end[0].t - knocked, 2.8, 2.5 / 60);  // two waits (0.8 s, 2 s), each ends on a frame
  EXPECT_TRUE(Of("points").empty()) << "a hit back scores nothing";
}

TEST_F(Attempt, ARagdollThatLostALimbIsRebuiltWithTheSameSkin) {
  pcm->PowerTest(1.0f);
  Frames(150);
  int skin = pcm->idPlayer;
  PlayerMovement* old = pcm->playerMovement;
  old->collisionControls[3]->_OnJointBreak();
  EXPECT_TRUE(old->bBreaked);
  EXPECT_EQ(Of("joint_break").size(), 1u);
  pcm->ResetScene();
  Frames(3);
  ASSERT_NE(pcm->playerMovement, nullptr);
  EXPECT_NE(pcm->playerMovement, old) << "a new ragdoll replaces the broken one";
  EXPECT_FALSE(pcm->playerMovement->bBreaked);
  EXPECT_EQ(pcm->idPlayer, skin);
}

// A part of the standing ragdoll pulled sideways for six frames: the shipped yield forces decide
// whether its joint gives way and tears (arms above about 800 N, legs above about 1500 N, the
// head above about 2200 N, belly and hips only far above that). `rigid` turns the part's yield
// off to show the tear comes from it.
struct Pull {
  int part;
  float newtons;
  bool rigid;
  bool tears;
};
class LimbTear : public GameSceneTest<testing::TestWithParam<Pull>> {
 protected:
  void OnEvent(std::string_view type, const EventField* f, size_t n) override {
    if (type != "joint_break") return;
    for (size_t i = 0; i < n; ++i)
      if (f[i].key == "part" && f[i].i == GetParam().part) ++breaks;
  }
  int breaks = 0;  // of the pulled part (a hard yank may tear a lagging forearm elsewhere)
};

TEST_P(LimbTear, PulledSidewaysForSixFrames) {
  const Pull c = GetParam();
  PlayerMovement* pm = pcm->playerMovement;
  pm->_ADDFORCE({}, 0.f, false);  // physical where it stands, no push
  Frames(2);
  CollisionControl* part = pm->collisionControls[c.part];
  ASSERT_NE(part->tCheckDistance, nullptr);
  ASSERT_NE(part->hingeJoint, nullptr);
  EXPECT_LT((part->transform().position() - part->tCheckDistance->position()).magnitude(), 0.05f);
  for (auto* p : pm->collisionControls)
    if (p->iD != 1) p->bCanCheckBreak = true;  // watched at once, not 1 s after the push
  if (c.rigid) part->hingeJoint->yieldForce = std::numeric_limits<float>::infinity();
  for (int i = 0; i < 6 && !part->bBreak; ++i) {
    part->Rgbr->AddForce({c.newtons, 0, 0});
    Frames(1);
  }
  Frames(30);
  EXPECT_EQ(part->bBreak, c.tears);
  EXPECT_EQ(breaks, c.tears ? 1 : 0);
  if (!c.tears) {
    float gap = (part->transform().position() - part->tCheckDistance->position()).magnitude();
    EXPECT_LT(gap, 0.3f) << "a joint that held stays in one piece";
  }
}

INSTANTIATE_TEST_SUITE_P(ShippedRagdoll, LimbTear,
                         testing::Values(Pull{5, 200, false, false}, Pull{5, 1000, false, true},
                                         Pull{3, 1000, false, true}, Pull{11, 1000, false, false},
                                         Pull{11, 2000, false, true}, Pull{11, 4000, true, false},
                                         Pull{8, 2000, false, true}, Pull{0, 1200, false, false},
                                         Pull{0, 4000, false, true}, Pull{0, 4000, true, false},
                                         Pull{6, 4000, false, false}, Pull{7, 4000, false, false},
                                         Pull{7, 12000, false, true}),
                         [](const testing::TestParamInfo<Pull>& i) {
                           return "Part" + std::to_string(i.param.part) + "_" +
                                  std::to_string(static_cast<int>(i.param.newtons)) + "N" +
                                  (i.param.rigid ? "_Rigid" : "");
                         });

}  // namespace
