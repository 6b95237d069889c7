// The camera's aim, follow, zoom, vehicle mode, preview, shake and on-screen rules, on the real
// camera template.
#include "GameFixture.h"
#include "game/presentation/CameraControl.h"

using namespace engine;

namespace {
// Frames of 1/64 s, as the counts below are reckoned.
constexpr double kStep = 1.0 / 64;

// Sets up the real camera template and hands the tests raw pointers into it. Calling Sync directly
// gives one follow step per call; running frames of kStep brings in physics steps and real-time
// waits.
class CameraRules : public SoundRecordingTest {
 protected:
  void SetUp() override {
    SoundRecordingTest::SetUp();
    // The expected distances below are worked with this same 0.02, so the two must change
    // together.
    Time::fixedDeltaTime = 0.02f;
    root = Spawn("Managers/Camera");
    cc = CameraControl::Instance;
    ASSERT_NE(cc, nullptr);
    cam = cc->cameraMain.get();
    ASSERT_NE(cam, nullptr);
  }
  Transform* Target(Vec3 p) {
    auto* g = GameObject::Create("T");
    g->transform.SetPosition(p);
    return &g->transform;
  }
  Vec3 CamPos() const { return cam->transform().position(); }
  GameObject* root = nullptr;
  CameraControl* cc = nullptr;
  Camera* cam = nullptr;
};
}  // namespace

TEST_F(CameraRules, SetUpLocksTheCameraAtItsRestPosition) {
  EXPECT_TRUE(cc->bLock);
  EXPECT_FALSE(cc->bSmoothness);
  EXPECT_EQ(cam->orthographicSize, cc->sizeOr);
  EXPECT_EQ(CamPos(), cc->posStart->position());
  EXPECT_EQ(cc->originalSmoothness(), cc->fSmoothness);
  // Locked: a target does not pull it.
  cc->AddTarget(Target({30, 5, 0}));
  // About 0.16 s, or seven physics steps: time enough for an unlocked camera to move.
  Frames(10, kStep);
  EXPECT_EQ(CamPos(), cc->posStart->position());
}

TEST_F(CameraRules, AimPointRules) {
  const Vec2 a{0, 0}, b{10, 0}, c{2, 6};
  struct Case {
    std::vector<Vec2> pts;
    bool followFirst;
    Vec2 expected;
  } cases[] = {
      {{a, b}, false, {4, 0}},                 // 4 units from the first toward the second
      {{b, a}, false, {6, 0}},
      {{c, c}, false, c},                      // coincident: the first
      {{c}, false, c},                         // one: itself
      {{a, b, c}, false, {4, 2}},              // three: the mean
      {{b, a, c}, true, b},                    // follow the first, whatever the list
  };
  // The pair gives 0 + 4 = 4, or 10 - 4 = 6 when swapped; the mean is 12 / 3 = 4 by 6 / 3 = 2.
  // Coincident points have no direction to go along, so they need a rule of their own.
  for (auto& k : cases) {
    Vec2 got = CameraControl::AimPoint(k.pts.data(), (int)k.pts.size(), k.followFirst, 4);
    EXPECT_NEAR(got.x, k.expected.x, 1e-5f);
    EXPECT_NEAR(got.y, k.expected.y, 1e-5f);
  }
}

TEST_F(CameraRules, FollowRampsOneUnitPerSecondPerStepAndNeverOvershoots) {
  Vec3 start = CamPos();
  EXPECT_TRUE(cc->listTarget.empty());
  cc->StartCamera();
  cc->Sync();
  EXPECT_EQ(CamPos(), start) << "an empty list leaves the camera where it is";

  const Vec2 off = cc->offset;
  cc->AddTarget(Target({start.x + 100 - off.x, start.y - off.y, 0}));  // aim point straight ahead
  cc->AddTarget(&cc->listTarget[0]->gameObject()->transform);  // already there: nothing added
  ASSERT_EQ(cc->listTarget.size(), 1u);
  const float ceiling = cc->originalSmoothness();
  // Above 3, a full-speed step is longer than 3 * 0.02 = 0.06 and so can cover the 0.05 gap set up
  // later.
  ASSERT_GT(ceiling, 3.f);
  float moved = 0;
  for (int i = 0; i < (int)ceiling + 3; ++i) {
    cc->Sync();
    // Speeds of 2, 3 and 4 would give 0.04 + 0.06 + 0.08 = 0.18 after three steps. The loop goes
    // on past the ceiling to show that the speed holds there.
    moved += std::min(2.f + (float)i, ceiling) * 0.02f;  // 2, 3, ... up to the set-up value
    EXPECT_NEAR(CamPos().x - start.x, moved, 1e-3f + 1e-4f * moved) << "step " << i;
  }
  EXPECT_EQ(cc->fSmoothness, ceiling);
  EXPECT_EQ(cc->target(), Vec3(start.x + 100, start.y, -10)) << "target plus offset, depth -10";

  // Close to the target the step lands on it exactly.
  cc->listTarget[0]->SetPosition(Vec3(CamPos().x - off.x + 0.05f, start.y - off.y, 0));  // 0.05 away
  cc->Sync();
  EXPECT_EQ(CamPos(), cc->target());

  // Without smoothing the camera jumps onto the aim point.
  cc->bSmoothness = false;
  cc->listTarget[0]->SetPosition({-7, 2, 0});
  cc->Sync();
  EXPECT_EQ(CamPos(), Vec3(-7 + off.x, 2 + off.y, -10));
}

TEST_F(CameraRules, FollowRunsOnPhysicsStepsAfterTheStrike) {
  cc->AddTarget(Target({50, 3, 0}));
  cc->StartCamera();
  Vec3 before = CamPos();
  Frames(80, kStep);  // 1.25 real seconds: 62 physics steps, enough to ramp up to the set-up value
  EXPECT_GT(CamPos().x, before.x);
  EXPECT_EQ(cc->fSmoothness, cc->originalSmoothness());
  cc->ResetCamera();
  EXPECT_TRUE(cc->bLock);
  EXPECT_EQ(CamPos(), cc->posStart->position());
  Frames(5, kStep);
  EXPECT_EQ(CamPos(), cc->posStart->position());
}

TEST_F(CameraRules, ZoomBySpeed) {
  struct Case {
    float size, speed, maxSpeed, expected;
  } cases[] = {
      {13, 0, 20, 13},         // at rest: unchanged
      {14.2f, 0, 20, 14.2f},
      {13, 20, 20, 15.5f},     // full speed: sizeOr - 0.5 + sizeZoom at once
      {13, 50, 20, 15.5f},
      {13, 10, 20, 13.5f},     // at the cap: s = 0.5, wanted 14
      {13, 5, 0, 13},          // no speed range: nothing
  };
  // Half speed wants 13 - 0.5 + 0.5 * 3 = 14 but may move only 0.5, to 13.5. Full speed skips that
  // cap, and a speed above the maximum counts as full.
  for (auto& k : cases)
    EXPECT_NEAR(CameraControl::ZoomedSize(k.size, k.speed, k.maxSpeed, 13, 3), k.expected, 1e-5f);

  const float sizeOr = cc->sizeOr, sizeZoom = cc->sizeZoom;
  cam->orthographicSize = sizeOr;
  cc->UpdateSizeCamera(20, 20);
  EXPECT_EQ(cam->orthographicSize, sizeOr) << "ignored while bFixedUpdate is false";
  cc->StartCamera();
  cc->UpdateSizeCamera(20, 20);
  EXPECT_EQ(cam->orthographicSize, sizeOr - 0.5f + sizeZoom);
  cc->VehicleMode(true, {3, 4, 0}, nullptr);
  // Vehicle mode cleared this flag, which alone would block the zoom; setting it again leaves
  // vehicle mode as the only thing that can hold the size.
  cc->bFixedUpdate = true;
  cc->UpdateSizeCamera(0.1f, 20);
  EXPECT_EQ(cam->orthographicSize, sizeOr + sizeZoom) << "ignored in vehicle mode";
}

TEST_F(CameraRules, VehicleModeAndTheSlowReturn) {
  Transform* ragdoll = Target({8, 1, 0});
  const float sizeOr = cc->sizeOr, wide = cc->sizeOr + cc->sizeZoom;
  cc->StartCamera();
  cc->VehicleMode(true, {3, 4, 0}, nullptr);
  EXPECT_EQ(CamPos(), Vec3(3, 4, -10));
  EXPECT_EQ(cam->orthographicSize, wide);
  EXPECT_FALSE(cc->bFixedUpdate);
  EXPECT_TRUE(cc->vehicleMode());

  cc->VehicleMode(false, {}, ragdoll);
  // 30 frames are 0.47 s and 34 are 0.53 s, on either side of the half second after which
  // following resumes with the ragdoll as target.
  Frames(30, kStep);  // < 0.5 s real
  EXPECT_FALSE(cc->bFixedUpdate);
  EXPECT_TRUE(cc->listTarget.empty());
  Frames(4, kStep);
  EXPECT_TRUE(cc->bFixedUpdate);
  EXPECT_EQ(cc->listTarget.size(), 1u);
  EXPECT_EQ(cam->orthographicSize, wide) << "the size holds for 2.5 s";
  // 190 frames since the exit are 2.97 s, just short of 0.5 + 2.5 = 3 s. The ten after them reach
  // 3.125 s, so about eight shrink the size, by some 0.08.
  Frames(156, kStep);
  EXPECT_EQ(cam->orthographicSize, wide);
  Frames(10, kStep);
  EXPECT_LT(cam->orthographicSize, wide);
  EXPECT_GT(cam->orthographicSize, wide - 0.2f) << "0.01 per frame";
  EXPECT_TRUE(cc->vehicleMode());
  // The whole zoom takes sizeZoom / 0.01 frames, with 20 more as margin; the size may end up to
  // one step from sizeOr.
  Frames((int)(cc->sizeZoom / 0.01f) + 20, kStep);
  EXPECT_NEAR(cam->orthographicSize, sizeOr, 0.011f);
  EXPECT_FALSE(cc->vehicleMode()) << "normal offset and zoom apply again";
}

TEST_F(CameraRules, PreviewReturnsToTheEarlierPositionAndSize) {
  cam->transform().SetPosition({2, 5, -10});
  cam->orthographicSize = 14;
  cc->ShowPreviewCar(true, {40, -3, 1});
  // x comes from the given point, the height stays at 5, and the depth becomes 1 - 10 = -9.
  EXPECT_EQ(CamPos(), Vec3(40, 5, -9));
  EXPECT_EQ(cam->orthographicSize, 17);
  cc->ShowPreviewCar(false, {});
  EXPECT_EQ(CamPos(), Vec3(2, 5, -10));
  EXPECT_EQ(cam->orthographicSize, 14);
}

TEST_F(CameraRules, ShakeIsIgnoredWhileOneRunsAndRestoresThePosition) {
  Vec3 home = CamPos();
  cc->duration = 0.25f;
  cc->ShakeCamera();
  EXPECT_TRUE(cc->shaking());
  // The first displacement happens inside the call, before any frame runs, and is at most 0.25 *
  // 1.1 = 0.275 on each axis.
  EXPECT_NE(CamPos(), home);
  Vec3 p = CamPos();
  EXPECT_LE(std::abs(p.x - home.x), 0.25f * 1.1f + 1e-5f);
  EXPECT_LE(std::abs(p.y - home.y), 0.25f * 1.1f + 1e-5f);
  EXPECT_EQ(p.z, home.z);
  // Had the second call captured this moved position, the end of the shake would restore it
  // instead of home.
  cam->transform().SetPosition(home + Vec3(5, 0, 0));
  cc->ShakeCamera();  // running: nothing captured
  Frames(20, kStep);
  EXPECT_FALSE(cc->shaking());
  EXPECT_EQ(CamPos(), home);

  cc->duration = 0;
  cam->transform().SetPosition({1, 1, -10});
  cc->ShakeCamera();
  EXPECT_FALSE(cc->shaking()) << "a zero-length shake ends at once";
  EXPECT_EQ(CamPos(), Vec3(1, 1, -10));

  // A reset during a shake stops it and leaves shaking possible.
  cc->duration = 1;
  cc->ShakeCamera();
  cc->ResetCamera();
  EXPECT_FALSE(cc->shaking());
  // A call is ignored while a shake counts as running, so this one starts only if the reset
  // cleared that state.
  cc->ShakeCamera();
  EXPECT_TRUE(cc->shaking());
}

TEST_F(CameraRules, OnScreenOnlyStrictlyInsideTheView) {
  cam->transform().SetPosition({0, 0, -10});
  cam->orthographicSize = 4.5f;  // 16 x 9 units on the 1920 x 1080 canvas
  // A size of 4.5 is half the height, so the view ends at 8 and 4.5 from the centre. Edge points
  // come from the camera itself, and the assertion checks that the left one maps back to exactly
  // 0; otherwise rounding could decide the strict comparison.
  Vec3 edge = cam->ViewportToWorldPoint({0, 0.5f, 0});
  ASSERT_EQ(cam->WorldToViewportPoint(edge).x, 0.f);
  struct Case {
    Vec3 p;
    bool on;
  } cases[] = {
      {{0, 0, 0}, true},
      {{7.99f, 4.49f, 0}, true},
      {edge, false},                                        // x exactly 0
      {cam->ViewportToWorldPoint({1, 0.5f, 0}), false},     // x exactly 1
      {cam->ViewportToWorldPoint({0.5f, 0, 0}), false},     // y exactly 0
      {cam->ViewportToWorldPoint({0.5f, 1, 0}), false},     // y exactly 1
      {{-8.01f, 0, 0}, false},
      {{0, 4.51f, 0}, false},
  };
  for (auto& k : cases) EXPECT_EQ(cc->BCheckTarget(k.p), k.on) << k.p.x << ", " << k.p.y;
}

TEST_F(CameraRules, TargetListOperations) {
  Transform* a = Target({0, 0, 0});
  Transform* b = Target({1, 0, 0});
  cc->AddTarget(a);
  cc->AddVehicle(b);
  cc->AddVehicle(b);  // no duplicate check
  EXPECT_EQ(cc->listTarget.size(), 3u);
  EXPECT_TRUE(cc->bSmoothness);
  // Takes one entry out of a, b, b and turns smoothing off.
  cc->RemoveVehicle();
  EXPECT_EQ(cc->listTarget.size(), 2u);
  EXPECT_FALSE(cc->bSmoothness);
  cc->ClearTarget(b);
  ASSERT_EQ(cc->listTarget.size(), 1u);
  EXPECT_EQ(cc->listTarget[0].get(), a);
  // Replaces the whole list, where AddTarget would append, and sets the zoom range to 10.
  cc->FocusPlayer(b);
  ASSERT_EQ(cc->listTarget.size(), 1u);
  EXPECT_EQ(cc->listTarget[0].get(), b);
  EXPECT_EQ(cc->sizeZoom, 10);
  cc->RemoveAllTarget();
  EXPECT_TRUE(cc->listTarget.empty());
}
