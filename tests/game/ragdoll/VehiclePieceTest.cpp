// A vehicle piece that strikes a body part while the part's hit flash runs: the piece the part
// touched is the one stopped, and the body is thrown away from it, once.
#include <gtest/gtest.h>

#include <vector>

#include "engine/physics/Physics.h"
#include "game/flow/PhysicsNames.h"
#include "game/flow/PlayerControlManager.h"
#include "game/ragdoll/CollisionControl.h"
#include "game/ragdoll/PlayerMovement.h"

#include "GameFixture.h"

using namespace engine;

namespace {

class VehiclePiece : public GameSceneTest<> {
 protected:
  void OnEvent(std::string_view, const EventField*, size_t) override {}
  void TearDown() override {
    CollisionControl::onVehiclePartHit = nullptr;
    GameSceneTest<>::TearDown();
  }
};

TEST_F(VehiclePiece, DuringAHitFlashThePieceTouchedIsStoppedAndThrowsTheBody) {
  PlayerMovement* pm = pcm->playerMovement;
  pm->_ADDFORCE({}, 0.f, false);
  Frames(2);
  CollisionControl* part = pm->collisionControls[5];
  Vec3 at = part->transform().position();
  // A loose wheel just to the right of the part, on the layer of pieces that hurt.
  GameObject* piece = GameObject::Create("Wheel");
  piece->layer = Layers::VehicleHurt;
  piece->transform.SetPosition(at + Vec3{1, 0, 0});
  auto* body = piece->AddComponent<Rigidbody>();
  auto* coll = piece->AddComponent<SphereCollider>();
  std::vector<GameObject*> asked;
  CollisionControl::onVehiclePartHit = [&](GameObject* other, GameObject*& hit) {
    asked.push_back(other);
    if (other != piece) return false;
    hit = piece;
    return true;
  };
  part->blockdame = true;  // a flash is running
  Collision c;
  c.collider = coll;
  c.rigidbody = body;
  c.gameObject = piece;
  c.transform = &piece->transform;
  c.relativeVelocity = {-12, 0, 0};
  part->OnCollisionEnter(c);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], piece) << "the piece is looked up on the object the part touched";
  EXPECT_TRUE(pm->bAddForceCar) << "the crash throws the body";
  EXPECT_LT(Body(1)->_force.x, 0.f) << "away from the piece";
  EXPECT_GT(Body(1)->_force.y, 0.f) << "and up";
  // Once per attempt.
  part->blockdame = true;
  part->OnCollisionEnter(c);
  EXPECT_EQ(asked.size(), 1u);
}

}  // namespace
