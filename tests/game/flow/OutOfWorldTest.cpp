// A struck ragdoll that leaves the level (over the walls, off the bottom of the world) is held
// where it is, so the rest countdown still ends the attempt with what it scored; the reset and
// the next strike bring back a normal, physical flight.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/Events.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Physics2D.h"
#include "engine/store/Store.h"
#include "game/flow/BadLogic.h"
#include "game/flow/Cinematic.h"
#include "game/flow/PlayerControlManager.h"
#include "game/hazards/WinZone.h"
#include "game/ragdoll/CollisionControl.h"
#include "game/ragdoll/PlayerMovement.h"

#include "GameFixture.h"

using namespace engine;

namespace {

struct Ev {
  std::string type;
  double value;  // "points" of a points event, "score" of the attempt's end
};

struct OutOfWorldCase {
  const char* name;
  Vec3 offset;  // the whole body is moved by this
};

class OutOfWorld : public GameSceneTest<::testing::TestWithParam<OutOfWorldCase>> {
 protected:
  void OnEvent(std::string_view type, const EventField* f, size_t n) override {
    Ev e{std::string(type), 0};
    std::string_view want = type == "points" ? "points" : "score";
    for (size_t i = 0; i < n; ++i)
      if (f[i].key == want) e.value = f[i].kind == EventField::Kind::Int ? static_cast<double>(f[i].i) : f[i].f;
    events.push_back(e);
  }
  int Count(const std::string& type) const {
    int c = 0;
    for (auto& e : events) c += e.type == type;
    return c;
  }
  // Strikes at full power and runs until the push has gone and the flight is on.
  void StrikeUntilFlying() {
    BadLogic::playing = true;
    pcm->PowerTest(1.0f);
    for (int i = 0; i < 600 && !pcm->playerMovement->playingFlight(); ++i) Frames(1);
    ASSERT_TRUE(pcm->playerMovement->playingFlight()) << "the strike never launched the ragdoll";
  }

  std::vector<Ev> events;
};

TEST_P(OutOfWorld, TheBodyIsHeldTheAttemptEndsAndTheNextStrikeFliesNormally) {
  StrikeUntilFlying();
  PlayerMovement* pm = pcm->playerMovement;
  EXPECT_FALSE(pm->heldOutOfWorld()) << "inside the level nothing is held";
  for (auto* c : pm->collisionControls) c->transform().SetPosition(c->transform().position() + GetParam().offset);
  Frames(3);
  ASSERT_TRUE(pm->heldOutOfWorld()) << "the body out of the world was not noticed";
  Vec3 held = Body(1)->position();
  for (int i = 0; i < PlayerMovement::kParts; ++i) EXPECT_TRUE(Body(i)->isKinematic) << "part " << i;

  // The rest countdown runs where the body is held: 3.5 s plus the final 0.4 s, and a little slack.
  for (int i = 0; i < 6 * 60 && Count("attempt_end") == 0; ++i) Frames(1);
  ASSERT_EQ(Count("attempt_end"), 1) << "the attempt never ended";
  EXPECT_FALSE(BadLogic::playing);
  EXPECT_LT(Vec3::Distance(Body(1)->position(), held), 1e-3f) << "the body stayed where it was held";
  double points = 0, score = -1;
  for (auto& e : events) {
    if (e.type == "points") points += e.value;
    if (e.type == "attempt_end") score = e.value;
  }
  EXPECT_EQ(score, points) << "the attempt ends with what was scored";

  // The reset stands the ragdoll up again and the next strike makes every part physical.
  BadLogic::UnPauseGame();
  pcm->ResetScene();
  Frames(3);
  pm = pcm->playerMovement;
  ASSERT_NE(pm, nullptr);
  EXPECT_FALSE(pm->heldOutOfWorld());
  EXPECT_LT(Vec3::Distance(pm->transform().position(), pcm->posPlayer[1]->position()), 1e-3f);
  StrikeUntilFlying();
  for (int i = 0; i < PlayerMovement::kParts; ++i) EXPECT_FALSE(Body(i)->isKinematic) << "part " << i;
  Vec3 start = Body(1)->position();
  Frames(30);
  EXPECT_GT(Vec3::Distance(Body(1)->position(), start), 1.f) << "the next flight moves";
  EXPECT_FALSE(pcm->playerMovement->heldOutOfWorld());
}

INSTANTIATE_TEST_SUITE_P(Ways, OutOfWorld,
                         ::testing::Values(OutOfWorldCase{"FallsOffTheBottom", {0, -500, 0}},
                                           OutOfWorldCase{"FliesOverTheWalls", {1500, 0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A body kept moving (as wind pinning it against a wall or two bumpers would) never rests; after
// the longest flight it is held, the countdown runs and the attempt ends, even while the wind
// keeps writing a velocity on the held parts.
class RestlessFlight : public GameSceneTest<> {
 protected:
  RestlessFlight() { recordTypes = {"attempt_end"}; }
  void StrikeUntilFlying() {
    BadLogic::playing = true;
    pcm->PowerTest(1.0f);
    for (int i = 0; i < 600 && !pcm->playerMovement->playingFlight(); ++i) Frames(1);
    ASSERT_TRUE(pcm->playerMovement->playingFlight()) << "the strike never launched the ragdoll";
  }
};

TEST_F(RestlessFlight, IsHeldAfterTheLongestFlightAndTheAttemptEnds) {
  StrikeUntilFlying();
  PlayerMovement* pm = pcm->playerMovement;
  int frames = 0;
  // The root is pushed up and down by turns: it never stays within a unit of one spot. Half a
  // second before the hold a wind zone comes up around it; it goes on writing a velocity on the
  // parts after the hold (a body pinned by wind against a crate tower).
  auto blowAround = [](Vec3 at) {
    auto* wind = GameObject::Create("Wind");
    wind->SetActive(false);
    wind->transform.SetPosition(at);
    wind->transform.SetLocalScale({6, 6, 1});
    auto* zone = wind->AddComponent<BoxCollider>();
    zone->size = {3, 3, 1};
    zone->isTrigger = true;
    auto* blow = wind->AddComponent<WinZone>();
    blow->axis = {-1, 0};
    blow->velAxis = 1.4f;
    blow->maxVel = 3;
    wind->SetActive(true);
  };
  while (!pm->heldAfterLongFlight() && frames < 70 * 60) {
    if (frames == static_cast<int>((PlayerMovement::kLongestFlight - 0.5f) * 60)) blowAround(Body(1)->position());
    Body(1)->SetVelocity({0, (frames / 30) % 2 ? -6.f : 6.f, 0});
    Frames(1);
    ++frames;
  }
  ASSERT_TRUE(pm->heldAfterLongFlight()) << "the restless body was never held";
  EXPECT_TRUE(events.empty()) << "the attempt ended before the hold, so the test shows nothing";
  EXPECT_GT(frames, 40 * 60) << "held well before the longest flight";
  Vec3 held = Body(1)->position();
  for (int i = 0; i < 6 * 60 && events.empty(); ++i) Frames(1);
  ASSERT_EQ(events.size(), 1u) << "the attempt never ended";
  EXPECT_LT(Vec3::Distance(Body(1)->position(), held), 1e-3f) << "the wind moved the held body";
  BadLogic::UnPauseGame();
  pcm->ResetScene();
  Frames(3);
  StrikeUntilFlying();
  EXPECT_FALSE(pcm->playerMovement->heldAfterLongFlight()) << "the next flight starts its own clock";
}

}  // namespace
