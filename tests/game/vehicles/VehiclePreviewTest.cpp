// The vehicle choice in a vehicle level of the real game: the seat preview that stands in for the
// level's vehicle with the ragdoll on a seat, the seat steps (wrapping round both ways), the seat
// stored per vehicle and read back when the vehicle seats the ragdoll, and the close that either
// brings the same vehicle back or builds the chosen one in its place.
#include <gtest/gtest.h>

#include <string>

#include "VehicleSceneFixture.h"
#include "engine/core/Content.h"
#include "game/flow/TaskUtil.h"
#include "game/ragdoll/PlayerMovement.h"

using namespace engine;

namespace {
constexpr int kCartLevel = 30;  // the level's vehicle is the cart (vehicle index 0)

class VehiclePreviewStage : public VehicleSceneTest<> {
 protected:
  void SetUp() override {
    startLevel = kCartLevel;
    VehicleSceneTest<>::SetUp();
    UntilReady();
    vm = pcm->vehicleManager.get();
    ASSERT_NE(vm, nullptr);
    ASSERT_EQ(vm->vehiclesData.size(), 3u);
  }
  Vec3 RagdollAt() const { return pcm->playerMovement->transform().position(); }
  // Seat k of the preview of vehicle index id, read from its template (not from the copy shown).
  Vec3 PreviewSeat(int id, int k) const {
    const Template& t = Content::Load("Vehicles/" + vm->vehiclesData[static_cast<size_t>(id)].pathName + "P");
    std::vector<Vec3> seats = VehiclePreview::SeatPositions(t);
    EXPECT_LT(k, static_cast<int>(seats.size()));
    Vec3 root = vm->_vehiclePreview ? vm->_vehiclePreview->transform().position() : Vec3::zero();
    return root + seats[static_cast<size_t>(k)];
  }
  static int StoredSeat(int id) { return TaskUtil::GetInt(StoreKeys::VehicleCurrentPos(id), -99); }
  VehicleManager* vm = nullptr;
};

struct SeatSteps {
  int vehicle;
  int stored;         // the seat the store holds for it before the preview opens
  const char* steps;  // N = next, P = previous
  int seat;           // where the ragdoll sits after the steps
};
class SeatStepping : public VehiclePreviewStage, public testing::WithParamInterface<SeatSteps> {};
}  // namespace

TEST_P(SeatStepping, FromTheFirstSeatOnStepsGoOnFromTheStoredSeatAndWrapRound) {
  const SeatSteps& k = GetParam();
  TaskUtil::SetInt(StoreKeys::VehicleCurrentPos(k.vehicle), k.stored);
  CarControl* car = Car();
  float carX = car->transform().position().x;
  vm->CreatePreview(k.vehicle);
  ASSERT_NE(vm->_vehiclePreview.get(), nullptr);
  EXPECT_EQ(vm->_vehiclePreview->gameObject()->name, vm->vehiclesData[static_cast<size_t>(k.vehicle)].pathName + "P");
  EXPECT_EQ(vm->maxPos, 3);
  Vec3 root = vm->_vehiclePreview->transform().position();
  EXPECT_NEAR(root.x, carX, 1e-4f) << "in the vehicle's place";
  EXPECT_NEAR(root.y, vm->tGround->position().y + vm->fRangesY[static_cast<size_t>(k.vehicle)], 1e-4f);
  EXPECT_FALSE(car->gameObject()->activeSelf()) << "the level's vehicle is put away";
  EXPECT_EQ(pcm->playerMovement->transform().parent(), nullptr);
  EXPECT_NEAR((RagdollAt() - PreviewSeat(k.vehicle, 0)).magnitude(), 0, 1e-4f) << "on the first seat";
  for (const char* s = k.steps; *s; ++s) (*s == 'N' ? vm->NextPose() : vm->PrevPose());
  EXPECT_EQ(vm->currentPos, k.seat);
  EXPECT_EQ(StoredSeat(k.vehicle), k.seat);
  EXPECT_NEAR((RagdollAt() - PreviewSeat(k.vehicle, k.seat)).magnitude(), 0, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Seats, SeatStepping,
                         testing::Values(SeatSteps{0, 0, "N", 1},
                                         SeatSteps{0, 2, "N", 0},  // past the last seat: the first
                                         SeatSteps{1, 0, "P", 2},  // below the first: the last
                                         SeatSteps{2, 1, "NN", 0}, SeatSteps{2, 2, "PPP", 2}, SeatSteps{1, 1, "NP", 1},
                                         // A stored seat the vehicle does not have counts as the first.
                                         SeatSteps{0, 7, "N", 1}, SeatSteps{1, -3, "P", 2}));

// Each vehicle keeps its own seat; closing without a new choice brings the same vehicle back, the
// ragdoll riding it on the seat chosen, and so does every later attempt.
TEST_F(VehiclePreviewStage, EachVehicleKeepsItsSeatAndTheSameVehicleComesBackOnIt) {
  CarControl* car = Car();
  Ref<CarControl> same = car->ref<CarControl>();
  vm->UseVehicle(0);
  ASSERT_EQ(same.get(), car) << "the vehicle already there is not rebuilt";
  vm->ShowPreview(true);
  EXPECT_EQ(vm->_currentID, 0) << "the level's own vehicle first";
  vm->NextPose();
  vm->NextPose();
  vm->CreatePreview(1);
  vm->PrevPose();
  EXPECT_EQ(StoredSeat(0), 2);
  EXPECT_EQ(StoredSeat(1), 2);
  vm->CreatePreview(0);
  vm->PrevPose();
  EXPECT_EQ(StoredSeat(0), 1) << "went on from its own stored seat";
  EXPECT_EQ(StoredSeat(1), 2);
  vm->ShowPreview(false);
  EXPECT_EQ(vm->_vehiclePreview.get(), nullptr);
  ASSERT_EQ(same.get(), car) << "not rebuilt";
  EXPECT_EQ(Car(), car);
  EXPECT_TRUE(car->gameObject()->activeSelf());
  EXPECT_EQ(pcm->playerMovement->transform().parent(), &car->transform());
  Frames(2);
  Vec3 local = car->transform().InverseTransformPoint(RagdollAt());
  std::vector<Vec3> seats = VehiclePreview::SeatPositions(Content::Load("Vehicles/CartP"));
  EXPECT_NEAR((local - seats[1]).magnitude(), 0, 1e-3f) << "on the seat chosen";
  EXPECT_TRUE(pcm->newBar->IsSwinging()) << "the bar is back";
  // The next attempt seats it there too (the vehicle reads the stored seat).
  Strike(1.0f);
  ASSERT_TRUE(Until("attempt_end"));
  NextAttempt();
  UntilReady();
  ASSERT_EQ(Car(), car);
  local = car->transform().InverseTransformPoint(RagdollAt());
  EXPECT_NEAR((local - seats[1]).magnitude(), 0, 1e-3f);
}

// A vehicle chosen in the shop replaces the level's: dropped from 0.25 above its own height where
// the old one stood, under the map, it settles by itself onto the ground at about that height (where
// its preview stood), seats the ragdoll on its stored seat and the attempt plays with it.
struct Replacement {
  int vehicle;
  int seat;     // stored for it
  bool direct;  // UseVehicle instead of the shop's open, choice and close
};
class VehicleReplacement : public VehiclePreviewStage, public testing::WithParamInterface<Replacement> {};

TEST_P(VehicleReplacement, TheChosenVehicleIsBuiltInPlaceOfTheLevelsAndSettlesWhereItsPreviewStood) {
  int id = GetParam().vehicle;
  CarControl* old = Car();
  Ref<CarControl> oldRef = old->ref<CarControl>();
  Transform* map = &old->transform();
  while (map->parent()) map = map->parent();
  Vec3 was = old->globalPos;
  TaskUtil::SetInt(StoreKeys::VehicleCurrentPos(id), GetParam().seat);
  if (GetParam().direct) {
    vm->UseVehicle(id);
  } else {
    vm->ShowPreview(true);
    vm->CreatePreview(id);
    vm->bUlockNewVehicle = true;
    vm->ShowPreview(false);
  }
  EXPECT_EQ(oldRef.get(), nullptr) << "the old vehicle is gone";
  CarControl* built = nullptr;
  int vehicles = 0;
  Object::ForEachObject(
      [&](GameObject* g) {
        if (auto* c = g->GetComponent<CarControl>()) {
          built = c;
          ++vehicles;
        }
        return true;
      },
      true);
  ASSERT_EQ(vehicles, 1);
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->idVehicle, id + 1);
  EXPECT_EQ(built->transform().parent(), map) << "under the map";
  EXPECT_NEAR(built->transform().position().x, was.x, 1e-4f);
  EXPECT_NEAR(built->transform().position().y, vm->StandY(id) + 0.25f, 1e-4f);
  UntilReady();
  ASSERT_EQ(Car(), built);
  EXPECT_NEAR(built->globalPos.y, vm->StandY(id), 0.08f) << "settled where its preview stood";
  EXPECT_EQ(pcm->playerMovement->transform().parent(), &built->transform());
  std::vector<Vec3> seats = VehiclePreview::SeatPositions(
      Content::Load("Vehicles/" + vm->vehiclesData[static_cast<size_t>(id)].pathName + "P"));
  Vec3 local = built->transform().InverseTransformPoint(RagdollAt());
  EXPECT_NEAR((local - seats[static_cast<size_t>(GetParam().seat)]).magnitude(), 0, 1e-3f) << "on its stored seat";
  Strike(1.0f);
  ASSERT_TRUE(Until("vehicle", "break")) << "a ride from this seat reaches the break";
  ASSERT_TRUE(Until("attempt_end"));
  // The map's reset puts the new vehicle back (the old one left its reset list).
  NextAttempt();
  UntilReady();
  EXPECT_EQ(Car(), built);
}

// Every seat of every vehicle: each can be chosen in the shop.
INSTANTIATE_TEST_SUITE_P(Vehicles, VehicleReplacement,
                         testing::Values(Replacement{0, 0, false}, Replacement{0, 1, false}, Replacement{0, 2, false},
                                         Replacement{1, 0, false}, Replacement{1, 1, false}, Replacement{1, 2, false},
                                         Replacement{2, 0, false}, Replacement{2, 1, false}, Replacement{2, 2, true}));
