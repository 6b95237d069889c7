// The moving and force hazards in a small world: saws and fans run only inside a "BOX" volume,
// a touching body part halves a saw (whole units), the saw's sound follows the screen, the push
// block holds still outside every volume, the bumper throws once per complete squeeze, the wind
// caps each velocity component, and the decorative movers keep their own clocks.
#include <cmath>

#include "HazardFixture.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "game/flow/LevelData.h"
#include "game/hazards/CarWinZone.h"
#include "game/hazards/CheckIntro.h"
#include "game/hazards/CouterBox.h"
#include "game/hazards/FanScript.h"
#include "game/hazards/LoopSound.h"
#include "game/hazards/PinBallScript.h"
#include "game/hazards/PushScript.h"
#include "game/hazards/Rotate.h"
#include "game/hazards/Saw.h"
#include "game/hazards/ScaleMaster.h"
#include "game/hazards/WinZone.h"
#include "game/presentation/Parallax.h"
#include "game/presentation/SlowMotionIntro.h"

using namespace engine;

namespace {

// Builds small hazards from bare components, steps the world by kStep a frame, and reads the
// outcome from the components, their bodies and the recorded sounds. Hazards whose enable code
// needs their settings are put together first and activated last, since a field set later could
// come too late. Contacts are awaited in loops with a frame limit, because the step in which they
// happen is not fixed, while the wind formulas are called directly with no frame at all. Time
// scale and the mute setting are global, so a change to them reaches beyond the object under test.
class Hazards : public HazardTest {
 protected:
  Saw* MakeSaw(Vec3 at, int speed, bool withSound = true) {
    GameObject* g = Spinner("Saw", at, 1.f);
    g->layer = Layers::Blade;
    auto* s = g->AddComponent<Saw>();
    s->fspeed = speed;
    if (withSound) s->ads = Loop(g, "saw")->ref<AudioSource>();
    g->SetActive(true);
    return s;
  }
};

// ------------------------------------------------------------------------------------- saw

TEST_F(Hazards, SawTouchedByABodyPartSpinsAtHalfItsSpeedInWholeUnits) {
  // Halving is done in whole numbers and drops the remainder: 5 gives 2, 7 gives 3, and 1 gives 0,
  // so a touched saw of speed 1 comes to a standstill.
  struct Case {
    int speed, half;
  } cases[] = {{5, 2}, {10, 5}, {7, 3}, {1, 0}};
  for (auto& k : cases) {
    GameObject* box = Box({0, 0, 0}, {6, 6, 1});
    Saw* saw = MakeSaw({0, 0, 0}, k.speed);
    Frames(3, kStep);
    ASSERT_TRUE(saw->inBox()) << k.speed;
    ASSERT_FALSE(saw->rg2d->isKinematic);
    EXPECT_NEAR(saw->rg2d->angularVelocity().z, k.speed, 0.01f * k.speed) << k.speed;  // less the step's drag
    // A body part pressed against the blade.
    Rigidbody* part = Part({1.35f, 0, 0});
    part->SetVelocity({-3, 0, 0});
    for (int i = 0; i < 20 && !saw->downSpeed(); ++i) Frames(1, kStep);
    ASSERT_TRUE(saw->downSpeed()) << k.speed;
    EXPECT_EQ(saw->fspeed, k.half) << k.speed;
    // fspeed is already halved when the contact shows; the body is given one more step to take the
    // new speed.
    Frames(1, kStep);
    // The tolerance is taken from the full speed, because one taken from the half would be zero in
    // the case of speed 1.
    EXPECT_NEAR(saw->rg2d->angularVelocity().z, k.half, 0.01f * k.speed) << k.speed;
    // The contact ends: full speed again.
    part->gameObject()->SetActive(false);
    Frames(2, kStep);
    EXPECT_FALSE(saw->downSpeed());
    EXPECT_EQ(saw->fspeed, k.speed);
    EXPECT_EQ(saw->speedOriginal(), k.speed);
    // The next case builds its box and saw in the same place, so the old ones must be gone at once
    // or the two sets would touch each other.
    for (GameObject* g : {box, saw->gameObject(), part->gameObject()}) Object::DestroyImmediate(g);
  }
}

TEST_F(Hazards, SawOutsideEveryBoxRestsAndABoxThatLeavesStopsIt) {
  Saw* saw = MakeSaw({0, 0, 0}, 6, false);
  Frames(3, kStep);
  EXPECT_FALSE(saw->inBox());
  EXPECT_TRUE(saw->rg2d->isKinematic);
  EXPECT_NEAR(saw->rg2d->angularVelocity().z, 0, 1e-6);
  // The volume appears around a saw that is already resting, so entering has to be noticed without
  // the saw moving.
  GameObject* box = Box({0, 0, 0}, {6, 6, 1});
  Frames(3, kStep);
  EXPECT_TRUE(saw->inBox());
  EXPECT_NEAR(saw->rg2d->angularVelocity().z, 6, 0.06f);
  box->SetActive(false);
  Frames(2, kStep);
  EXPECT_FALSE(saw->inBox());
  EXPECT_TRUE(saw->rg2d->isKinematic);
}

TEST_F(Hazards, SawSoundFadesInOnScreenAndOutBy5HundredthsAFrameOffScreenThenStops) {
  Box({0, 0, 0}, {6, 6, 1});
  Saw* saw = MakeSaw({0, 0, 0}, 6);
  AudioSource* a = saw->ads.get();
  Frames(1, kStep);
  EXPECT_TRUE(saw->spinning());
  EXPECT_TRUE(a->isPlaying());
  EXPECT_NEAR(saw->volume(), 0.2f, 1e-5);
  // The first frame gave 0.2 and the seventh must give exactly 1, so the rise has to stop at full
  // volume and not run past it.
  Frames(6, kStep);
  EXPECT_FLOAT_EQ(saw->volume(), 1.f);
  EXPECT_FLOAT_EQ(a->volume, 1.f);
  ASSERT_FALSE(sounds.empty());
  EXPECT_EQ(sounds.front(), "saw");
  // The camera looks away.
  cc->transform().SetPosition({200, 0, -10});
  Frames(1, kStep);
  EXPECT_FALSE(saw->spinning());
  EXPECT_NEAR(saw->volume(), 0.95f, 1e-5);
  float last = saw->volume();
  // Starts at 1 to count the frame above, which already took the volume from 1 to 0.95.
  int frames = 1;
  while (a->isPlaying() && frames < 100) {
    Frames(1, kStep);
    ++frames;
    // The 0.05 step is checked only while some volume is left; the frame that stops the source
    // lowers nothing and would fail the check.
    if (saw->volume() > 0) {
      EXPECT_NEAR(last - saw->volume(), 0.05f, 1e-4);
    }
    last = saw->volume();
  }
  EXPECT_FALSE(a->isPlaying());
  EXPECT_EQ(frames, 21);  // twenty steps down to 0, then the stop
  EXPECT_EQ(saw->volume(), 0.f);
}

TEST_F(Hazards, SawStaysSilentWhenTheSoundIsMutedAsItEntersItsBox) {
  LevelData::SetMuteSound(true);
  Saw* saw = MakeSaw({0, 0, 0}, 6);
  Box({0, 0, 0}, {6, 6, 1});
  // Thirty frames are far more than the seven that bring an unmuted saw to full volume, so silence
  // here is not just a slow fade-in.
  Frames(30, kStep);
  EXPECT_TRUE(saw->inBox());
  EXPECT_TRUE(saw->spinning());
  EXPECT_FALSE(saw->ads->isPlaying());
  EXPECT_TRUE(sounds.empty());
}

TEST_F(Hazards, SawDisabledRestsAtItsFullSpeed) {
  Box({0, 0, 0}, {6, 6, 1});
  Saw* saw = MakeSaw({0, 0, 0}, 9, false);
  Rigidbody* part = Part({1.35f, 0, 0});
  part->SetVelocity({-3, 0, 0});
  for (int i = 0; i < 20 && !saw->downSpeed(); ++i) Frames(1, kStep);
  ASSERT_TRUE(saw->downSpeed());
  // No frame runs between this and the checks, so disabling itself must clear the contact and the
  // box, and put the speed back from the halved 4 to 9.
  saw->gameObject()->SetActive(false);
  EXPECT_FALSE(saw->downSpeed());
  EXPECT_FALSE(saw->inBox());
  EXPECT_EQ(saw->fspeed, 9);
  EXPECT_TRUE(saw->rg2d->isKinematic);
}

// ------------------------------------------------------------------------------------- fan

TEST_F(Hazards, FanSpinsOnlyInsideABox) {
  GameObject* g = Spinner("Fan", {0, 0, 0}, 1.f);
  auto* fan = g->AddComponent<FanScript>();
  // A negative speed turns the fan the other way; the sign has to survive into the angular
  // velocity.
  fan->fspeed = -8;
  g->SetActive(true);
  Frames(3, kStep);
  EXPECT_FALSE(fan->inBox());
  EXPECT_TRUE(fan->rg2d->isKinematic);
  GameObject* box = Box({0, 0, 0}, {5, 5, 1});
  Frames(3, kStep);
  EXPECT_TRUE(fan->inBox());
  EXPECT_NEAR(fan->rg2d->angularVelocity().z, -8, 0.08f);
  box->SetActive(false);
  Frames(1, kStep);
  EXPECT_FALSE(fan->inBox());
  EXPECT_TRUE(fan->rg2d->isKinematic);
}

// ------------------------------------------------------------------------------------- push block

struct Block {
  // The two markers are handed back with the script so that a test can move them after the block
  // is built.
  PushScript* push;
  GameObject* start;
  GameObject* end;
};

// The markers are siblings of the block and not its children, otherwise they would travel with it
// as it slides. The block stays inactive until its markers and delays are set, because PushScript
// reads its markers when it is enabled.
Block MakeBlock(Vec3 a, Vec3 b, float timedelay) {
  auto* root = GameObject::Create("PushBlock");
  auto* s = GameObject::Create("Start");
  s->transform.SetParent(&root->transform, false);
  s->transform.SetPosition(a);
  auto* e = GameObject::Create("End");
  e->transform.SetParent(&root->transform, false);
  e->transform.SetPosition(b);
  auto* g = GameObject::Create("Block");
  g->SetActive(false);
  g->transform.SetParent(&root->transform, false);
  g->AddComponent<BoxCollider>();
  g->AddComponent<Rigidbody>()->isKinematic = true;
  auto* art = GameObject::Create("Art");
  art->transform.SetParent(&g->transform, false);
  // Any order other than the -3 expected later will do; it shows that the script changed the order
  // of a sprite on a child object.
  art->AddComponent<SpriteRenderer>()->sortingOrder = 5;
  auto* p = g->AddComponent<PushScript>();
  p->posStart = Ref<Transform>(&s->transform, s->aliveToken());
  p->posEnd = Ref<Transform>(&e->transform, e->aliveToken());
  p->timedelay = timedelay;
  p->timeDelayOnStart = 0.2f;
  g->SetActive(true);
  return {p, s, e};
}

TEST_F(Hazards, PushBlockSlidesBetweenItsMarkersAndHoldsStillOutsideEveryBox) {
  // The volume is centred midway between the markers and is longer than the path, so the block
  // never leaves it by its own sliding.
  GameObject* box = Box({5, 0, 0}, {20, 6, 1});
  Block b = MakeBlock({0, 0, 0}, {10, 0, 0}, 0.1f);
  PushScript* p = b.push;
  Frames(1, kStep);
  EXPECT_EQ(p->GetComponentInChildren<SpriteRenderer>(true)->sortingOrder, -3);
  EXPECT_EQ(p->transform().position(), Vec3(0, 0, 0));
  EXPECT_TRUE(p->up());
  // 0.2 s before the first move, 0.1 s at the end; then 30 units a second.
  Frames(22, kStep);
  EXPECT_TRUE(p->inBox());
  // At 50 steps a second, 23 frames are 0.46 s. After the 0.2 s wait at most 0.26 s of travel
  // remain, or 7.8 units, so the block must be caught on its way.
  float x1 = p->transform().position().x;
  EXPECT_GT(x1, 0.5f);
  EXPECT_LT(x1, 10.f);
  // The volume goes away: the block stops where it is.
  box->SetActive(false);
  Frames(2, kStep);
  EXPECT_FALSE(p->inBox());
  float held = p->transform().position().x;
  // Thirty frames at 30 units a second would be 18 units, more than the whole path, so a block
  // that still moved could not pass unnoticed.
  Frames(30, kStep);
  EXPECT_FLOAT_EQ(p->transform().position().x, held);
  // Back: it goes on to the end, turns, and comes back to the start.
  box->SetActive(true);
  bool reachedEnd = false, turned = false;
  // The loop ends only after the whole round trip: the far marker reached, the direction turned
  // after that, and the block back at its start. The frame limit turns a stuck block into a failed
  // check instead of an endless run.
  for (int i = 0; i < 200 && !(reachedEnd && turned && p->transform().position().x < 0.01f); ++i) {
    Frames(1, kStep);
    if (p->transform().position().x > 9.999f) reachedEnd = true;
    if (reachedEnd && !p->up()) turned = true;
  }
  EXPECT_TRUE(reachedEnd);
  EXPECT_TRUE(turned);
  EXPECT_LT(p->transform().position().x, 0.01f);
}

TEST_F(Hazards, PushBlockStartsAgainFromItsStartEachTimeItIsEnabled) {
  Box({5, 0, 0}, {20, 6, 1});
  Block b = MakeBlock({0, 0, 0}, {10, 0, 0}, 0);
  Frames(20, kStep);
  ASSERT_GT(b.push->transform().position().x, 1.f);
  b.push->gameObject()->SetActive(false);
  b.start->transform.SetPosition({2, 1, 0});  // markers are read when enabled
  b.push->gameObject()->SetActive(true);
  // Checked without running a frame, so the new position comes from the enabling itself and not
  // from a later move.
  EXPECT_EQ(b.push->transform().position(), Vec3(2, 1, 0));
  EXPECT_TRUE(b.push->up());
  EXPECT_FLOAT_EQ(b.push->fSpeed, 30);
  EXPECT_EQ(b.push->startPoint(), Vec2(2, 1));
}

// ------------------------------------------------------------------------------------- bumper

TEST_F(Hazards, BumperThrowsAPartAwayAt45AndNotAgainUntilItsSqueezeAndReleaseAreComplete) {
  auto* g = GameObject::Create("Bumper");
  g->SetActive(false);
  g->transform.SetLocalScale({2, 2, 1});
  g->AddComponent<SphereCollider>()->radius = 0.5f;
  auto* pin = g->AddComponent<PinBallScript>();
  g->SetActive(true);
  Frames(1, kStep);
  // The squeeze goes to 0.8 of the starting scale on each axis: 2 becomes 1.6 and 1 becomes 0.8.
  EXPECT_EQ(pin->squeezedScale(), Vec3(1.6f, 1.6f, 0.8f));
  Rigidbody* part = Part({-2, 0, 0});
  part->SetVelocity({10, 0, 0});
  for (int i = 0; i < 30 && !pin->colliding(); ++i) Frames(1, kStep);
  ASSERT_TRUE(pin->colliding());
  Frames(1, kStep);
  // The part came from the left at 10 and must leave to the left at about 45. A throw merely added
  // to the incoming speed would give -35 and fail. Both centres lie on one horizontal line, so
  // nothing should go into y.
  EXPECT_NEAR(part->velocity().x, -45, 1.5f);
  EXPECT_NEAR(part->velocity().y, 0, 1.5f);
  EXPECT_LT(g->transform.localScale().x, 2.f);
  // A second part arriving mid-bounce is not thrown.
  Rigidbody* second = Part({0, 2, 0});
  second->SetVelocity({0, -30, 0});
  Vec3 scaleDuring = g->transform.localScale();
  EXPECT_TRUE(pin->colliding());
  Frames(1, kStep);
  EXPECT_GT(second->velocity().y, -45 + 5) << "thrown again before the release was complete";
  // The whole squeeze, then the release.
  int frames = 0;
  // The bounce counts as over only when the release is done too; the limit keeps a bounce that
  // never ends from hanging the test.
  while (pin->colliding() && frames < 100) {
    Frames(1, kStep);
    ++frames;
  }
  EXPECT_FALSE(pin->colliding());
  EXPECT_LT(scaleDuring.x, 2.f);
  EXPECT_EQ(g->transform.localScale(), Vec3(2, 2, 1));
}

// ------------------------------------------------------------------------------------- pull box

TEST_F(Hazards, PullBoxPullsATouchingPartTowardItsCentreForOneStep) {
  auto* g = GameObject::Create("PullBox");
  g->transform.SetPosition({0, 0, 0});
  g->AddComponent<BoxCollider>()->size = {2, 2, 1};
  g->AddComponent<CouterBox>();
  Rigidbody* part = Part({0, 1.5f, 0});
  part->SetVelocity({0, -4, 0});
  Vec2 pending;
  // The force is read after every step and the loop stops at the first one found, because the pull
  // lasts a single step and would be missed later. The part is straight above the centre, so the
  // pull points straight down.
  for (int i = 0; i < 30 && pending.y == 0; ++i) {
    Frames(1, kStep);
    pending = part->_force;
  }
  EXPECT_NEAR(pending.x, 0, 1e-3);
  EXPECT_NEAR(pending.y, -1000, 1e-2);
}

// ------------------------------------------------------------------------------------- wind

TEST_F(Hazards, WindCapsEachVelocityComponent) {
  auto* g = GameObject::Create("Wind");
  auto* w = g->AddComponent<WinZone>();
  w->maxVel = 10;
  // The push is axis times velAxis times mass, added to the velocity before the cap. In the second
  // row -2 + 3 * 2 gives 4, under the cap of 10; in the last, -3 + 70 is cut to 10. The cap works
  // on each component alone, so a diagonal wind can be faster than maxVel overall.
  struct Case {
    Vec2 axis;
    float velAxis, mass;
    Vec2 v, want;
  } cases[] = {
      {{1, 0}, 4, 1, {8, -15}, {10, -10}},  // the case: (12, -15) after the push
      {{0, 1}, 3, 2, {1, -2}, {1, 4}},
      {{-1, 0}, 30, 1, {0, 0}, {-10, 0}},
      {{0.7f, 0.7f}, 100, 1, {-3, 0}, {10, 10}},
  };
  for (auto& c : cases) {
    w->axis = c.axis;
    w->velAxis = c.velAxis;
    Vec2 out = w->Blow(c.v, c.mass);
    EXPECT_NEAR(out.x, c.want.x, 1e-4);
    EXPECT_NEAR(out.y, c.want.y, 1e-4);
  }
}

TEST_F(Hazards, WindStreaksRunAlongTheAxisAcrossOneAndAHalfTimesTheScale) {
  auto* g = GameObject::Create("Wind");
  g->transform.SetPosition({10, 5, 0});
  g->transform.SetLocalScale({4, 2, 1});
  g->SetActive(false);
  auto* w = g->AddComponent<WinZone>();
  g->SetActive(true);
  EXPECT_FLOAT_EQ(w->xRange(), 6);
  EXPECT_FLOAT_EQ(w->yRange(), 3);
  EXPECT_EQ(g->tag, Tags::WindZone);
  // The 0.5 shifts the streak sideways from the centre (10, 5), and the range gives its ends: an
  // upward wind runs at x 10.5 from 5 - 3 to 5 + 3. With no axis both ends fall on the centre and
  // the shift is dropped.
  struct Case {
    Vec2 axis;
    Vec2 from, to;
  } cases[] = {
      {{0, 1}, {10.5f, 2}, {10.5f, 8}}, {{0, -1}, {10.5f, 8}, {10.5f, 2}}, {{1, 0}, {4, 5.5f}, {16, 5.5f}},
      {{-1, 0}, {16, 5.5f}, {4, 5.5f}}, {{0, 0}, {10, 5}, {10, 5}},
  };
  for (auto& c : cases) {
    w->axis = c.axis;
    Vec2 from, to;
    w->Streak(0.5f, from, to);
    EXPECT_EQ(from, c.from) << c.axis.x << "," << c.axis.y;
    EXPECT_EQ(to, c.to) << c.axis.x << "," << c.axis.y;
  }
}

TEST_F(Hazards, WindPushesPartsOnScreenAndAPlayerTaggedPartOnlyBringsTheStreakSooner) {
  auto* g = GameObject::Create("Wind");
  g->SetActive(false);
  g->AddComponent<SpriteRenderer>();
  auto* c = g->AddComponent<BoxCollider>();
  c->size = {3, 3, 1};
  c->isTrigger = true;
  g->transform.SetLocalScale({2, 2, 1});
  Loop(g, "wind");
  auto* w = g->AddComponent<WinZone>();
  w->axis = {1, 0};
  w->velAxis = 1;
  w->maxVel = 6;
  g->SetActive(true);
  // The zone's sprite was added enabled, so activating the zone must have hidden it.
  EXPECT_FALSE(g->GetComponent<SpriteRenderer>()->enabled());
  EXPECT_FLOAT_EQ(w->timer(), WinZone::kDelay);
  // A "Player" part: the timer runs (the first streak comes at once) but no push, no sound.
  Rigidbody* tagged = Part({0, 0, 0});
  tagged->gameObject()->tag = Tags::Player;
  Frames(3, kStep);
  // A small value above zero means the timer has started over after the first streak and is
  // counting again; three frames are only 0.06 s.
  EXPECT_GT(w->timer(), 0);
  EXPECT_LT(w->timer(), 0.2f);
  EXPECT_NEAR(tagged->velocity().x, 0, 1e-4);
  EXPECT_FALSE(w->ads->isPlaying());
  EXPECT_TRUE(sounds.empty());
  // An ordinary part is blown up to the cap, and the whoosh fades in.
  Rigidbody* part = Part({0, 1, 0});
  Frames(12, kStep);
  // The wind goes on pushing the part, yet its speed must settle at maxVel and not climb further.
  EXPECT_NEAR(part->velocity().x, 6, 1e-3);
  EXPECT_TRUE(w->ads->isPlaying());
  EXPECT_FLOAT_EQ(w->volume, 1.f);
  ASSERT_FALSE(sounds.empty());
  EXPECT_EQ(sounds.back(), "wind");
  // It leaves: the sound fades out and stops.
  part->gameObject()->SetActive(false);
  Frames(1, kStep);
  // The tagged part is still active, but it must not keep the sound alive once the ordinary part
  // has gone.
  EXPECT_TRUE(w->stopAds());
  Frames(25, kStep);
  EXPECT_FALSE(w->ads->isPlaying());
  // Zero or less is accepted, so a last fade step that passes below zero is no failure.
  EXPECT_LE(w->volume, 0);
}

TEST_F(Hazards, WaitingZoneBrakesRightwardMotionOnlyAndCaps) {
  auto* g = GameObject::Create("Hold");
  auto* z = g->AddComponent<CarWinZone>();
  z->axis = {5, -1};  // x is not used
  z->velAxis = 2;
  z->maxVel = 3;
  // Sideways, velAxis times mass is taken off only when the part moves right: 1 - 2 gives -1,
  // while -1 stays as it is. Downwards, axis.y times the same amount is always added. With mass 2,
  // (10, 1) first becomes (6, -3), and the cap of 3 then gives (3, -3).
  struct Case {
    Vec2 v;
    float mass;
    Vec2 want;
  } cases[] = {{{1, 0}, 1, {-1, -2}}, {{-1, 0}, 1, {-1, -2}}, {{10, 1}, 2, {3, -3}}, {{-9, 0}, 0.5f, {-3, -1}}};
  for (auto& c : cases) {
    Vec2 out = z->Hold(c.v, c.mass);
    EXPECT_NEAR(out.x, c.want.x, 1e-5);
    EXPECT_NEAR(out.y, c.want.y, 1e-5);
  }
}

TEST_F(Hazards, WaitingZoneHoldsAPartInsideIt) {
  auto* g = GameObject::Create("Hold");
  auto* c = g->AddComponent<BoxCollider>();
  c->size = {4, 4, 1};
  c->isTrigger = true;
  auto* z = g->AddComponent<CarWinZone>();
  z->axis = {0, -1};
  z->velAxis = 0.5f;
  z->maxVel = 2;
  Rigidbody* part = Part({0, 0, 0});
  part->SetVelocity({8, 0, 0});
  Frames(3, kStep);
  // The part entered at 8, so within three steps the cap must have cut it to 2; the small
  // allowance is for rounding.
  EXPECT_LE(part->velocity().x, 2.f + 1e-4f);
  EXPECT_LT(part->velocity().y, 0);
}

// ------------------------------------------------------------------------------------- movers

TEST_F(Hazards, ScaleBarStepsPerFrameAndRotateKeepsRealTime) {
  auto* g = GameObject::Create("Bar");
  auto* s = g->AddComponent<ScaleMaster>();
  s->fSpeed = 0.5f;
  s->maxS = 2;
  // The bar starts at 1 and moves by the whole fSpeed each frame, not scaled by the step's time:
  // 1.5, then 2 where it turns, then 1.5, 1, 0.5 and 0 where it turns again.
  Frames(1, kStep);
  EXPECT_FLOAT_EQ(s->scaleX(), 1.5f);
  Frames(1, kStep);
  EXPECT_FLOAT_EQ(s->scaleX(), 2.f);
  EXPECT_FALSE(s->growing());
  Frames(4, kStep);
  EXPECT_FLOAT_EQ(s->scaleX(), 0.f);
  EXPECT_TRUE(s->growing());
  EXPECT_EQ(g->transform.localScale(), Vec3(0, 1, 1));

  auto* r = GameObject::Create("Spinner");
  r->AddComponent<Rotate>();
  Time::timeScale = 0;  // paused: it turns all the same
  Frames(10, kStep);
  // 100 degrees a second for 10 frames of 1/50 s is 20 degrees. The turn is in the negative
  // direction and the angle is read as a positive one, so -20 shows as 340.
  EXPECT_NEAR(r->transform.eulerAngles().z, 360 - 100 * 10 / 50.f, 0.05f);
  // The time scale is global, so the pause is lifted again before anything else runs.
  Time::timeScale = 1;
}

TEST_F(Hazards, IntroTriggerPlaysItsParticlesOnceAndFreezesEachTime) {
  // The intro is never handed to the trigger, so the lock checked at the end shows that the
  // trigger reaches it by itself.
  auto* si = GameObject::Create("Intro")->AddComponent<SlowMotionIntro>();
  auto* g = GameObject::Create("Check");
  auto* t = g->AddComponent<BoxCollider2D>();
  t->isTrigger = true;
  t->size = {4, 4};
  auto* ps = g->AddComponent<ParticleSystem>();
  // With play on awake left on, the particles would run without any touch and the check below
  // would prove nothing.
  ps->playOnAwake = false;
  auto* ci = g->AddComponent<CheckIntro>();
  ci->pars = ps->ref<ParticleSystem>();
  Frames(1, kStep);
  auto* ball = GameObject::Create("Ball");
  ball->transform.SetPosition({0, 3, 0});
  ball->AddComponent<CircleCollider2D>()->radius = 0.3f;
  auto* rb = ball->AddComponent<Rigidbody2D>();
  // Without gravity the ball falls at a steady 10 units a second. From y 3 its lower edge has 0.7
  // units to go to the trigger's top at y 2, about four steps, well inside the thirty allowed.
  rb->gravityScale = 0;
  rb->SetVelocity({0, -10});
  for (int i = 0; i < 30 && !ci->play; ++i) Frames(1, kStep);
  EXPECT_TRUE(ci->play);
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_TRUE(si->locked);  // frozen: time crawls after its duration
}

// ------------------------------------------------------------------------------------- loop

TEST_F(Hazards, LoopSoundPlaysOnScreenOnlyAndFadesOut) {
  auto* g = GameObject::Create("Fan");
  g->SetActive(false);
  auto* a = Loop(g, "wind");
  // A level other than 1 shows that the fade scales the source's own volume: ten frames off screen
  // take it from 0.5 to 0.25, a twentieth of 0.5 a frame.
  a->volume = 0.5f;
  auto* l = g->AddComponent<LoopSound>();
  l->ads = a->ref<AudioSource>();
  g->SetActive(true);
  Frames(6, kStep);
  EXPECT_TRUE(a->isPlaying());
  EXPECT_FLOAT_EQ(a->volume, 0.5f);
  cc->transform().SetPosition({200, 0, -10});
  Frames(10, kStep);
  EXPECT_TRUE(a->isPlaying());
  EXPECT_NEAR(a->volume, 0.25f, 1e-4);
  // With the ten before, these make 21 frames: twenty to fade out and one to stop, as with the
  // saw.
  Frames(11, kStep);
  EXPECT_FALSE(a->isPlaying());
}

}  // namespace

namespace {
// The backdrop layers of the levels slide with the camera by their factor.
TEST_F(Hazards, BackdropLayersFollowTheirShareOfTheCamerasTravel) {
  auto* far = GameObject::Create("Far");
  far->transform.SetPosition({3, 2, 15});
  far->AddComponent<Parallax>()->factor = {0.5f, 0.25f};
  auto* near = GameObject::Create("Near");
  near->transform.SetPosition({3, 2, 12});
  near->AddComponent<Parallax>()->factor = {0, 0};
  // The layers take their starting places in this frame; the camera has not travelled yet, so
  // nothing may shift.
  Frames(1, kStep);
  EXPECT_EQ(far->transform.position(), Vec3(3, 2, 15));
  cc->transform().SetPosition({10, 4, -10});
  Frames(1, kStep);
  // The camera moved by (10, 4), so factors of 0.5 and 0.25 shift the layer by 5 and 1. Its depth
  // stays at 15.
  EXPECT_EQ(far->transform.position(), Vec3(8, 3, 15));
  EXPECT_EQ(near->transform.position(), Vec3(3, 2, 12));
  // A bonus map is moved to the body after its layers start: they go with it and keep their
  // place around the camera as it looks at that map.
  auto* map = GameObject::Create("Bonus");
  auto* sky = GameObject::Create("Sky", &map->transform);
  sky->transform.SetPosition({3, 2, 20});
  sky->AddComponent<Parallax>()->factor = {1, 1};
  auto* hill = GameObject::Create("Hill", &map->transform);
  hill->transform.SetPosition({3, 2, 12});
  hill->AddComponent<Parallax>()->factor = {0, 0};
  cc->transform().SetPosition({0, 0, -10});
  Frames(1, kStep);
  map->transform.SetPosition({100, -10, 0});
  cc->transform().SetPosition({105, -9, -10});
  Frames(1, kStep);
  // The camera's travel counts from the map's new place, not from the origin: it stands (5, 1)
  // away from the map, so the sky sits at 100 + 3 + 5 and -10 + 2 + 1. Counting the full 105 would
  // throw it far off the map. The hill, with factor 0, moves with the map alone.
  EXPECT_EQ(sky->transform.position(), Vec3(108, -7, 20));
  EXPECT_EQ(hill->transform.position(), Vec3(103, -8, 12));
}
}  // namespace
