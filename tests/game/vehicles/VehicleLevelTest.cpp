// A vehicle level of the real game, frame by frame: the ride, the break under a strong strike, the
// lost ride under a weak one, and the reset that puts the vehicle back for the next attempt.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/anim/Animator.h"
#include "engine/physics/Physics.h"
#include "game/flow/BadLogic.h"
#include "game/flow/PhysicsNames.h"
#include "game/pusher/PlayerSimulator.h"
#include "game/pusher/SimPart.h"
#include "game/ragdoll/CollisionControl.h"
#include "game/ragdoll/PlayerMovement.h"
#include "game/vehicles/CarSensors.h"

#include "VehicleSceneFixture.h"

using namespace engine;

namespace {
constexpr int kFirstRide = 30;

class VehicleLevel : public VehicleSceneTest<> {
 protected:
  void SetUp() override {
    startLevel = kFirstRide;
    VehicleSceneTest<>::SetUp();
    UntilReady();
  }
  bool AnyHoming() const {
    for (auto* p : Car()->carParts)
      if (p->homing()) return true;
    return false;
  }
  // Objects and joints in the scene, inactive ones included.
  std::pair<int, int> Census() const {
    int objects = 0, joints = 0;
    Object::ForEachObject(
        [&](GameObject* g) {
          ++objects;
          joints += static_cast<int>(g->GetComponents<HingeJoint>().size() + g->GetComponents<FixedJoint>().size());
          return true;
        },
        true);
    return {objects, joints};
  }
};
}  // namespace

// The level's map built again (as for the next attempt after the last level was passed): the old
// vehicle goes at the end of the frame after the new one has set up, and must not take the new
// one's hooks with it, or the next strike never starts a ride and the attempt never ends.
TEST_F(VehicleLevel, AMapBuiltAgainStillRidesAtTheNextStrike) {
  GoToLevel(MapManager::Instance->Maps[kFirstRide]);
  UntilReady();
  Strike(1.0f);
  Frames(1);
  EXPECT_TRUE(Seen("vehicle", "ride"));
  EXPECT_TRUE(Until("attempt_end"));
}

TEST_F(VehicleLevel, TheRagdollRidesSeatedBesideThePusherUntilTheStrike) {
  CarControl* car = Car();
  ASSERT_NE(car, nullptr);
  EXPECT_TRUE(car->settled());
  EXPECT_EQ(car->modePlay(), ModePlay::BreakCar);
  EXPECT_NEAR(car->transform().position().x, pcm->posVehicle->position().x, 1e-4f);
  PlayerMovement* pm = pcm->playerMovement;
  EXPECT_EQ(pm->transform().parent(), &car->transform()) << "seated on the vehicle";
  EXPECT_NEAR((pm->transform().position() - car->posPlayer->position()).magnitude(), 0, 1e-3f);
  EXPECT_FLOAT_EQ(pm->animator->GetLayerWeight(1), 1.f) << "in the seated pose";
  for (auto* p : car->carParts)
    for (auto* c : p->collMan->colls) EXPECT_EQ(c->gameObject()->layer, Layers::RagdollPart) << p->gameObject()->name;
  EXPECT_TRUE(car->rg->isKinematic);
  EXPECT_FALSE(Seen("vehicle"));
}

// A full strike: the ride, then the break; the ragdoll leaves the vehicle, is launched and scores;
// the marked pieces home in on it; the attempt ends.
TEST_F(VehicleLevel, AFullStrikeBreaksTheVehicleAndLaunchesTheRagdoll) {
  CarControl* car = Car();
  Strike(1.0f);
  Frames(1);
  ASSERT_TRUE(Seen("vehicle", "ride")) << "the motors start at the end of the strike's frame";
  EXPECT_FALSE(car->locked());
  ASSERT_TRUE(Until("vehicle", "break"));
  EXPECT_LT(Of("vehicle", "ride")[0].t, Of("vehicle", "break")[0].t);
  EXPECT_FALSE(Seen("vehicle", "lost"));
  PlayerMovement* pm = pcm->playerMovement;
  EXPECT_EQ(pm->transform().parent(), nullptr) << "the ragdoll is thrown off";
  EXPECT_TRUE(pm->bAddForceCar);
  bool homed = false;
  for (int i = 0; i < 240 && !homed; ++i) {
    Frames(1);
    homed = AnyHoming();
  }
  EXPECT_TRUE(homed) << "the marked pieces fly at the ragdoll";
  ASSERT_TRUE(Until("attempt_end"));
  EXPECT_GT(Of("points").size(), 3u) << "more than the strike itself scores";
  EXPECT_FALSE(car->gameObject()->activeSelf()) << "the broken vehicle is gone, its pieces lie about";
}

// The ride is lost at 0.6 and below: no piece flies, the ragdoll stays on, the pusher is thrown
// back and the attempt ends 3 real seconds (after a 0.05 s settle in normal time) from the moment
// the strike reached the vehicle. Just above 0.6 the vehicle breaks.
struct StrikeCase {
  float raw;
  float ratio;
  bool lost;
};
class VehicleStrike : public VehicleSceneTest<testing::TestWithParam<StrikeCase>> {
 protected:
  void SetUp() override {
    startLevel = kFirstRide;
    VehicleSceneTest<testing::TestWithParam<StrikeCase>>::SetUp();
    UntilReady();
  }
};

TEST_P(VehicleStrike, PointSixOrLessLosesTheRide) {
  const StrikeCase& k = GetParam();
  Strike(k.raw);
  ASSERT_EQ(Of("strike").size(), 1u);
  EXPECT_FLOAT_EQ(Of("strike")[0].ratio, k.ratio);
  EXPECT_EQ(pcm->bCarBreakLose, k.lost);
  ASSERT_TRUE(Until("vehicle", k.lost ? "lost" : "break"));
  EXPECT_FALSE(Seen("vehicle", k.lost ? "break" : "lost"));
  if (!k.lost) return;
  double connected = Of("vehicle", "lost")[0].t;
  bool flew = false;
  CarControl* car = Car();
  while (!Seen("attempt_end") && Time::unscaledTime < connected + 6) {
    Frames(1);
    for (auto* p : car->carParts) flew = flew || p->homing();
  }
  ASSERT_TRUE(Seen("attempt_end"));
  EXPECT_NEAR(Of("attempt_end")[0].t - connected, 3.05, 2.5 / 60);
  EXPECT_FALSE(flew) << "no piece flies in a lost ride";
  EXPECT_EQ(pcm->playerMovement->transform().parent(), &car->transform());
  EXPECT_FALSE(pcm->playerSimulator->simParts[1]->rg->isKinematic) << "the pusher is knocked over";
}

INSTANTIATE_TEST_SUITE_P(Powers, VehicleStrike,
                         testing::Values(StrikeCase{0.6f, 0.6f, true}, StrikeCase{0.2f, 0.2f, true},
                                         StrikeCase{std::nextafter(0.6f, 1.f), 0.8f, false}));

// After each attempt the vehicle is back at its captured pose beside the pusher with every piece
// under its marker on one joint; ten attempts in a row leave the scene as large as after the first.
TEST_F(VehicleLevel, EveryResetPutsTheVehicleBackWithEachPieceRejoinedOnce) {
  CarControl* car = Car();
  Vec3 parked = car->transform().position();
  Vec2 start = car->posStartBreakCar();
  std::map<std::string, Vec3> rest;
  for (auto* p : car->carParts) rest[p->gameObject()->name] = p->transform().localPosition();
  std::pair<int, int> first{};
  for (int attempt = 0; attempt < 10; ++attempt) {
    SCOPED_TRACE(attempt);
    Strike(attempt % 3 == 1 ? 0.3f : 1.0f);
    ASSERT_TRUE(Until("attempt_end"));
    NextAttempt();
    UntilReady();
    ASSERT_EQ(Car(), car) << "the same vehicle is reset, not rebuilt";
    EXPECT_NEAR((car->transform().position() - parked).magnitude(), 0, 0.02f);
    EXPECT_NEAR((car->posStartBreakCar() - start).magnitude(), 0, 0.02f);
    EXPECT_TRUE(car->gameObject()->activeSelf());
    for (auto* p : car->carParts) {
      EXPECT_EQ(p->transform().parent(), car->centerOfMass.get()) << p->gameObject()->name;
      size_t j = p->gameObject()->GetComponents<HingeJoint>().size() + p->gameObject()->GetComponents<FixedJoint>().size();
      EXPECT_EQ(j, 1u) << p->gameObject()->name;
      EXPECT_NEAR((p->transform().localPosition() - rest[p->gameObject()->name]).magnitude(), 0, 1e-3f)
          << p->gameObject()->name;
      for (auto* c : p->collMan->colls) EXPECT_EQ(c->gameObject()->layer, Layers::RagdollPart) << "seated again";
    }
    ASSERT_EQ(car->wheels.size(), 2u);
    EXPECT_NE(car->wheels[0].get(), nullptr);
    EXPECT_NE(car->wheels[1].get(), nullptr);
    EXPECT_EQ(pcm->playerMovement->transform().parent(), &car->transform());
    auto now = Census();
    if (attempt == 0) first = now;
    EXPECT_EQ(now, first) << "objects, joints";
  }
}

// Played on from a normal level, the next level's vehicle seats the ragdoll (the level change's
// reset and new map) and the ride works as on a fresh start.
class VehicleLevelChange : public VehicleSceneTest<> {};

TEST_F(VehicleLevelChange, AVehicleLevelReachedByPlayingOnSeatsTheRagdollAndBreaks) {
  GoToLevel("Maps/Level30");
  if (auto* g = GUIManager::Instance) g->ShowPlay(true);
  UntilReady();
  ASSERT_EQ(pcm->playerMovement->transform().parent(), &Car()->transform());
  Strike(1.0f);
  ASSERT_TRUE(Until("vehicle", "break"));
  ASSERT_TRUE(Until("attempt_end"));
}

// A piece striking the ragdoll stops only a parked vehicle; the ground stop needs a vehicle that
// drives in a normal level.
TEST_F(VehicleLevel, APieceStrikeOrTheGroundNeverStopsAVehicleInAVehicleLevel) {
  CarControl* car = Car();
  car->carParts[0]->Stop();
  car->StopGround();
  Frames(2);
  EXPECT_FALSE(car->stopped());
  Strike(1.0f);
  Frames(75);
  ASSERT_TRUE(car->_bGo) << "driving";
  car->carParts[0]->Stop();
  car->StopGround();
  EXPECT_FALSE(car->stopped());
  EXPECT_FALSE(Seen("vehicle", "stop"));
}

// The driving rules: below 2 units per second nothing changes; above the cap the speed is cut to
// the cap along the same direction; otherwise 5 is added along x.
TEST(VehicleRules, DriveVelocity) {
  struct Case {
    Vec3 v;
    Vec3 out;
  } cases[] = {
      {{1.9f, 0, 0}, {1.9f, 0, 0}},    {{-1.5f, -1, 0}, {-1.5f, -1, 0}}, {{-10, 0, 0}, {-15, 0, 0}},
      {{6, 8, 0}, {9, 8, 0}},          {{-60, 0, 0}, {-40, 0, 0}},        {{30, 40, 0}, {24, 32, 0}},
      {{-40, 0, 0}, {-45, 0, 0}},
  };
  for (const Case& k : cases) {
    Vec3 got = CarControl::DriveVelocity(k.v, 40);
    EXPECT_NEAR(got.x, k.out.x, 1e-4f) << k.v.x << "," << k.v.y;
    EXPECT_NEAR(got.y, k.out.y, 1e-4f) << k.v.x << "," << k.v.y;
  }
}

// The settle rule: 0.25 with both wheels down; with a wheel off the ground it waits up to one
// game second, then takes 0.5.
TEST(VehicleRules, SettleThreshold) {
  struct Case {
    bool grounded;
    float timer;
    float threshold;
  } cases[] = {{true, 0, 0.25f}, {true, 5, 0.25f}, {false, 0.5f, -1}, {false, 1.0f, -1}, {false, 1.01f, 0.5f}};
  for (const Case& k : cases) EXPECT_EQ(CarControl::SettleThreshold(k.grounded, k.timer), k.threshold);
}

// A normal level with a parked vehicle: it drives only once the flown ragdoll lies still on the
// ground, stops when it strikes it, and is back at its captured pose for the next attempt; a piece
// strike stops it, the ground stop waits for it to drive.
template <class Base = ::testing::Test>
class ParkedVehicleAt : public VehicleSceneTest<Base> {
 protected:
  using VehicleSceneTest<Base>::Car;
  using VehicleSceneTest<Base>::Frames;
  using VehicleSceneTest<Base>::pcm;
  void SetUpAt(int level) {
    this->startLevel = level;
    VehicleSceneTest<Base>::SetUp();
    for (int i = 0; i < 120 && !(Car() && Car()->settled()); ++i) Frames(1);
  }
  // Strikes with `power` and plays on until the vehicle starts; returns the ragdoll's state at the
  // first frame the vehicle may drive (bIdleCar), and whether the vehicle moved before it.
  struct AtRide {
    bool idle = false, still = false, grounded = false, movedBefore = false;
    float speed = -1;
  };
  AtRide StrikeUntilRide(float power) {
    AtRide r;
    CarControl* car = Car();
    engine::Vec3 parked = car->transform().position();
    for (int i = 0; i < 600 && !pcm->newBar->IsSwinging(); ++i) Frames(1);
    this->Strike(power);
    while (!this->Seen("vehicle", "ride") && engine::Time::unscaledTime < 90) {
      Frames(1);
      PlayerMovement* pm = pcm->playerMovement;
      if (!r.idle && pcm->bIdleCar) {
        r.idle = true;
        r.still = pm->LiesStill();
        r.grounded = pm->bDectGround();
        r.speed = pm->collisionControls[1]->Rgbr->velocity().xy().magnitude();
      }
      if (!this->Seen("vehicle", "ride") && (car->transform().position() - parked).magnitude() > 0.05f)
        r.movedBefore = true;
    }
    return r;
  }
};

class ParkedVehicle : public ParkedVehicleAt<> {
 protected:
  void SetUp() override { SetUpAt(31); }
};

// Every parked level: a strike whose flight reaches the vehicle's zone sets it off only once the
// body lies still, and it reaches the body before the attempt ends; one that falls short of the
// zone leaves the vehicle where it is.
struct ParkedCase {
  int level;
  float power;
  bool rides;
};
void PrintTo(const ParkedCase& c, std::ostream* os) {
  *os << "level " << c.level << " power " << c.power << (c.rides ? " rides" : " stays");
}

class ParkedVehicleWaits : public ParkedVehicleAt<::testing::TestWithParam<ParkedCase>> {
 protected:
  void SetUp() override { SetUpAt(GetParam().level); }
};

TEST_P(ParkedVehicleWaits, UntilTheRagdollLiesStillThenDrivesIntoIt) {
  const ParkedCase k = GetParam();
  SCOPED_TRACE("level " + std::to_string(k.level) + " power " + std::to_string(k.power));
  CarControl* car = Car();
  ASSERT_NE(car, nullptr);
  ASSERT_EQ(car->modePlay(), ModePlay::Normal);
  Vec3 parked = car->transform().position();
  if (!k.rides) {
    for (int i = 0; i < 600 && !pcm->newBar->IsSwinging(); ++i) Frames(1);
    Strike(k.power);
    ASSERT_TRUE(Until("attempt_end"));
    EXPECT_FALSE(Seen("vehicle")) << "the flight fell short of the zone: the vehicle stays asleep";
    EXPECT_NEAR((car->transform().position() - parked).magnitude(), 0, 0.05f);
    return;
  }
  AtRide r = StrikeUntilRide(k.power);
  ASSERT_TRUE(Seen("vehicle", "ride"));
  ASSERT_TRUE(r.idle);
  EXPECT_FALSE(r.movedBefore) << "the vehicle rolled before the ragdoll lay still";
  EXPECT_TRUE(r.grounded);
  EXPECT_TRUE(r.still) << "root speed " << r.speed << " when the vehicle was let go";
  EXPECT_LT(r.speed, PlayerMovement::kStillSpeed);
  ASSERT_TRUE(Until("vehicle", "stop"));
  EXPECT_FALSE(Seen("attempt_end")) << "it reached the ragdoll before the attempt ended";
  EXPECT_FALSE(Seen("vehicle", "break"));
}

INSTANTIATE_TEST_SUITE_P(Levels, ParkedVehicleWaits,
                         ::testing::Values(ParkedCase{31, 0.6f, false}, ParkedCase{31, 0.8f, false},
                                           ParkedCase{31, 1.0f, true}, ParkedCase{36, 0.6f, false},
                                           ParkedCase{36, 0.8f, true}, ParkedCase{36, 1.0f, true},
                                           ParkedCase{42, 0.8f, true}, ParkedCase{42, 1.0f, true},
                                           ParkedCase{46, 0.6f, false}, ParkedCase{46, 0.8f, true},
                                           ParkedCase{46, 1.0f, true}));

TEST_F(ParkedVehicle, DrivesOnlyOnceTheRagdollLiesStillAndStops) {
  CarControl* car = Car();
  ASSERT_NE(car, nullptr);
  ASSERT_EQ(car->modePlay(), ModePlay::Normal);
  Vec3 parked = car->transform().position();
  car->StopGround();
  EXPECT_FALSE(car->stopped()) << "no ground stop before it drives";
  AtRide r = StrikeUntilRide(1.0f);
  ASSERT_TRUE(Seen("vehicle", "ride"));
  EXPECT_TRUE(r.still) << "the ragdoll lay still before the vehicle drove (root speed " << r.speed << ")";
  ASSERT_TRUE(Until("vehicle", "stop"));
  EXPECT_FALSE(Seen("vehicle", "break"));
  EXPECT_TRUE(car->stopped());
  ASSERT_TRUE(Until("attempt_end"));
  NextAttempt();
  for (int i = 0; i < 120; ++i) Frames(1);
  EXPECT_NEAR((car->transform().position() - parked).magnitude(), 0, 0.02f);
  EXPECT_FALSE(car->stopped());
  // A piece that strikes the ragdoll stops a parked vehicle.
  car->carParts[0]->Stop();
  EXPECT_TRUE(car->stopped());
}
