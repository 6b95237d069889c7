// The breakable pieces of a vehicle on a small vehicle built in code: a body with pieces on fixed
// and hinge joints under its centre-of-mass marker.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "game/flow/BadLogic.h"
#include "game/flow/PhysicsNames.h"
#include "game/vehicles/CarPart.h"
#include "game/vehicles/Joints.h"
#include "game/vehicles/Part.h"

#include "GameFixture.h"

using namespace engine;

namespace {
// Frames of one physics step (0.02 s).
constexpr double kStep = 0.02;

class PieceTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    if (HasFatalFailure()) return;
    Rebuild();
  }
  // An empty scene with the small vehicle again.
  void Rebuild() {
    Engine::Get().Reset();
    Physics::ResetSettings();
    map = GameObject::Create("Map");
    body = GameObject::Create("Car", &map->transform);
    body->transform.SetPosition({0, 2, 0});
    body->AddComponent<BoxCollider>()->size = {2, 0.5f, 1};
    rg = body->AddComponent<Rigidbody>();
    rg->isKinematic = true;
    com = GameObject::Create("CenterOfMass", &body->transform);
  }
  // A piece at local x under the marker, on a fixed joint (or a hinge) to the body.
  CarPart* Piece(const char* name, float x, bool hinge = false) {
    auto* go = GameObject::Create(name, &com->transform);
    go->transform.SetLocalPosition({x, 0.5f, 0});
    go->layer = Layers::VehicleHurt;
    go->AddComponent<BoxCollider>()->size = {0.5f, 0.5f, 1};
    go->AddComponent<Rigidbody>()->mass = 0.4f;
    if (hinge) {
      go->AddComponent<HingeJoint>()->connectedBody = rg->ref<Rigidbody>();
      go->AddComponent<_HingeJoint3D>();
    } else {
      go->AddComponent<FixedJoint>()->connectedBody = rg->ref<Rigidbody>();
      go->AddComponent<_FixedJoint>();
    }
    return go->AddComponent<CarPart>();
  }
  GameObject* map = nullptr;
  GameObject* body = nullptr;
  GameObject* com = nullptr;
  Rigidbody* rg = nullptr;
};
}  // namespace

// A plain-broken piece leaves the vehicle for the map, loses its joint and keeps its in-plane
// motion: pushed, it moves as a free body would.
TEST_F(PieceTest, PlainBreakFreesThePiece) {
  for (bool hinge : {false, true}) {
    Rebuild();
    CarPart* p = Piece("P", 0.6f, hinge);
    Frames(2, kStep);
    p->InitVehilce();
    p->Go();
    Frames(2, kStep);
    p->BreakNomral();
    EXPECT_EQ(p->transform().parent(), &map->transform) << hinge;
    Physics::gravity = Vec3::zero();
    Frames(1, kStep);
    Vec3 start = p->transform().position();
    p->rg2d->SetVelocity({-10, 0, 0});
    Frames(25, kStep);  // half a second
    EXPECT_NEAR(p->transform().position().x, start.x - 5, 0.3f) << hinge;
    EXPECT_EQ(p->GetComponent<FixedJoint>(), nullptr);
    EXPECT_EQ(p->GetComponent<HingeJoint>(), nullptr);
    EXPECT_EQ(p->rg2d->constraints, BadLogic::RigidbodyConstraint);
  }
}


// A flung piece: dir +1 when level with the target or left of it, -1 when right of it; the first
// push aims 9.75 above the target; homing ends on its first contact of any kind.
TEST_F(PieceTest, FlungPieceHomesUntilItsFirstContact) {
  struct Case {
    float targetX;
    int dir;
  } cases[] = {{0.6f, 1}, {5, 1}, {-5, -1}};
  for (const Case& k : cases) {
    Rebuild();
    Physics::gravity = Vec3::zero();
    CarPart* p = Piece("P", 0.6f);
    auto* target = GameObject::Create("Target");
    target->transform.SetPosition({k.targetX, 6, 0});
    Frames(2, kStep);
    p->InitVehilce();
    p->Go();
    Frames(1, kStep);
    Vec3 at = p->transform().position();
    ASSERT_FLOAT_EQ(at.x, 0.6f);
    p->Break(&target->transform);
    EXPECT_EQ(p->dir, k.dir) << k.targetX;
    EXPECT_TRUE(p->homing());
    EXPECT_FLOAT_EQ(p->rg2d->_force.x, (k.targetX - at.x) * p->power) << k.targetX;
    EXPECT_FLOAT_EQ(p->rg2d->_force.y, (6 + 9.75f - at.y) * p->power) << k.targetX;
    Frames(1, kStep);
    EXPECT_TRUE(p->homing()) << "nothing touched yet";
  }
  // A wall in the way ends the homing on contact.
  Rebuild();
  Physics::gravity = Vec3::zero();
  CarPart* p = Piece("P", 0.6f);
  auto* target = GameObject::Create("Target");
  target->transform.SetPosition({-20, 2.5f, 0});
  auto* wall = GameObject::Create("Wall");
  wall->transform.SetPosition({-3, 2.5f, 0});
  wall->AddComponent<BoxCollider>()->size = {0.5f, 20, 1};
  Frames(2, kStep);
  p->InitVehilce();
  p->Go();
  Frames(1, kStep);
  p->Break(&target->transform);
  for (int i = 0; i < 200 && p->homing(); ++i) Frames(1, kStep);
  EXPECT_FALSE(p->homing());
  EXPECT_TRUE(p->collided());
  EXPECT_GT(p->transform().position().x, -3) << "stopped at the wall, not past the target";
}

// Passing the target's x ends the homing in the frame after (that frame still pushes).
TEST_F(PieceTest, FlungPieceStopsHomingOnceItPassesTheTarget) {
  Physics::gravity = Vec3::zero();
  CarPart* p = Piece("P", 0.6f);
  auto* target = GameObject::Create("Target");
  target->transform.SetPosition({-1, 2.5f, 0});
  Frames(2, kStep);
  p->InitVehilce();
  p->Go();
  Frames(1, kStep);
  p->Break(&target->transform);
  ASSERT_EQ(p->dir, -1);
  int frames = 0;
  while (p->homing() && frames < 300) {
    Frames(1, kStep);
    ++frames;
  }
  EXPECT_FALSE(p->homing());
  EXPECT_FALSE(p->collided() && p->transform().position().x > -1) << "nothing to touch here";
  EXPECT_LT(p->transform().position().x, -1) << "it went past the target";
}

// A reset puts the piece back under the marker, frozen, on the hurting layer, and rebuilds a
// missing joint once a game second has passed; a joint still in place is kept, never doubled.
TEST_F(PieceTest, ResetRebuildsAMissingJointOnceAndNeverDoublesOne) {
  struct Case {
    bool hinge;
    bool broken;
  } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  for (const Case& k : cases) {
    Rebuild();
    CarPart* p = Piece("P", 0.6f, k.hinge);
    Frames(2, kStep);
    p->InitVehilce();
    Vec3 rest = p->transform().localPosition();
    p->Go();
    if (k.broken) p->BreakNomral();
    Frames(5, kStep);
    auto joints = [&] {
      return p->gameObject()->GetComponents<HingeJoint>().size() + p->gameObject()->GetComponents<FixedJoint>().size();
    };
    EXPECT_EQ(joints(), k.broken ? 0u : 1u);
    p->ResetPart(rg, &com->transform);
    EXPECT_EQ(p->transform().parent(), &com->transform);
    EXPECT_TRUE(p->rg2d->isKinematic);
    EXPECT_EQ(p->gameObject()->layer, Layers::VehicleHurt);
    Frames(30, kStep);
    EXPECT_EQ(joints(), k.broken ? 0u : 1u) << "not before a game second";
    Frames(30, kStep);
    EXPECT_EQ(joints(), 1u) << k.hinge << k.broken;
    EXPECT_EQ(k.hinge ? p->gameObject()->GetComponents<HingeJoint>().size() : p->gameObject()->GetComponents<FixedJoint>().size(),
              1u);
    EXPECT_NEAR((p->transform().localPosition() - rest).magnitude(), 0, 1e-5f);
    EXPECT_FALSE(p->resetting());
    // A second reset with the joint in place adds nothing.
    p->ResetPart(rg, &com->transform);
    Frames(70, kStep);
    EXPECT_EQ(joints(), 1u);
  }
}

// The wrappers that cannot do an operation say so.
TEST_F(PieceTest, UnsupportedJointOperationsThrow) {
  auto* go = GameObject::Create("J");
  go->AddComponent<Rigidbody>();
  _Joint* fixed = go->AddComponent<_FixedJoint>();
  _Joint* cf = go->AddComponent<CfJoint3D>();
  _Joint* wheel = go->AddComponent<_WheelJoint>();
  EXPECT_THROW(fixed->SetForce(1, 1), std::logic_error);
  EXPECT_THROW(cf->SetForce(1, 1), std::logic_error);
  EXPECT_THROW(cf->ResetPart(nullptr), std::logic_error);
  EXPECT_THROW(wheel->SetForce(1, 1), std::logic_error);
  EXPECT_THROW(wheel->ResetPart(nullptr), std::logic_error);
  EXPECT_NO_THROW(fixed->ResetPart(nullptr));
  EXPECT_NO_THROW(wheel->Active(false));
}

// The dissolving pieces: the amount follows the timer over 20 game seconds; a panel goes once it
// is past 0.7 (14 s), a wheel past 0.5 (10 s).
TEST_F(PieceTest, BrokenPanelsAndWheelsDissolveAway) {
  struct Case {
    bool wheel;
    float goneAfter;
  } cases[] = {{false, 14}, {true, 10}};
  for (const Case& k : cases) {
    Rebuild();
    auto* go = GameObject::Create("Piece", &com->transform);
    go->AddComponent<Rigidbody>();
    go->AddComponent<HingeJoint>()->connectedBody = rg->ref<Rigidbody>();
    go->AddComponent<_HingeJoint3D>();
    auto* art = GameObject::Create("Art", &go->transform)->AddComponent<SpriteRenderer>();
    Part* part = k.wheel ? static_cast<Part*>(go->AddComponent<PartWheel>()) : go->AddComponent<PartVehicle>();
    Frames(2, kStep);
    EXPECT_EQ(go->GetComponent<HingeJoint>()->breakForce, 1000000.f);
    part->Break({0, 0}, {0, 0});
    if (k.wheel) static_cast<PartWheel*>(part)->WaitDestroy();
    EXPECT_TRUE(part->bHit);
    Frames(static_cast<int>((k.goneAfter - 0.1f) / 0.02f), kStep);
    EXPECT_TRUE(go->activeSelf()) << k.wheel;
    EXPECT_NEAR(art->dissolveAmount, (k.goneAfter - 0.1f) / 20, 0.01f);
    Frames(10, kStep);
    EXPECT_FALSE(go->activeSelf()) << k.wheel;
  }
}
