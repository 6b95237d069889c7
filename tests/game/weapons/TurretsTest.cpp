// Level turrets and projectile hits in the real game scene (shipped content): the turret's range
// and its cycle through the body parts, two barrels a volley apart, a body part that stops a
// projectile and tells it where it struck, and the next attempt on the same map: no stuck arrows,
// every turret's shots back, no pool grown. A full flight past turrets allocates nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "AllocCounter.h"
#include "GameFixture.h"
#include "engine/core/Content.h"
#include "engine/core/Time.h"
#include "engine/render/SpriteRenderer.h"
#include "game/flow/MapConfigScript.h"
#include "game/flow/MapManager.h"
#include "game/flow/PhysicsNames.h"
#include "game/hazards/HitKind.h"
#include "game/weapons/BowScript.h"
#include "game/weapons/Bullet.h"
#include "game/weapons/BulletContainer.h"
#include "game/weapons/ObFollow.h"
#include "game/weapons/Pools.h"

using namespace engine;

namespace {

struct Ev {
  std::string type, kind, by;
  int part = -1;
  double t = 0;
};

// Records where a body part said it struck.
class ProbeBullet : public Bullet {
 public:
  void Attack(Vec2, Collider*) override {}
  void AttackTarget(float, Transform*, Collider*) override {}
  void Active(bool b) override { gameObject()->SetActive(b); }
  void Init(int) override {}
  void Hit(GameObject* o, Vec3 pos) override {
    ++calls;
    struck = o;
    at = pos;
    ReportHit(o);
  }
  int calls = 0;
  GameObject* struck = nullptr;
  Vec3 at;
};

class Turrets : public GameSceneTest<> {
 protected:
  void OnEvent(std::string_view type, const EventField* f, size_t n) override {
    Ev e{std::string(type), "", "", -1, Time::time};
    for (size_t i = 0; i < n; ++i) {
      if (f[i].key == "kind") e.kind = std::string(f[i].s);
      if (f[i].key == "by") e.by = std::string(f[i].s);
      if (f[i].key == "part") e.part = static_cast<int>(f[i].i);
    }
    if (type == "attempt_end") ended = true;
    events.push_back(e);
  }
  void SetUp() override {
    events.reserve(1 << 14);  // the listener allocates nothing during a flight
    GameSceneTest<>::SetUp();
  }
  std::vector<Ev> Of(const std::string& type) const {
    std::vector<Ev> out;
    for (auto& e : events)
      if (e.type == type) out.push_back(e);
    return out;
  }
  // A turret template placed in the level's map (so that the map's reset reaches it).
  BowScript* Place(const char* path, Vec3 at) {
    MapConfigScript* map = MapManager::Instance ? MapManager::Instance->_currentMap.get() : nullptr;
    GameObject* go = Content::Instantiate(Content::Load(path), map ? &map->transform() : nullptr, at);
    return go->GetComponentInChildren<BowScript>();
  }
  // A wall that ends a full strike's flight near the turrets, whatever else level 0 holds.
  void WallAt80() {
    auto* wall = GameObject::Create("TestWall");
    wall->layer = Layers::Ground;
    wall->transform.SetPosition({80.5f, 15, 0});
    wall->AddComponent<BoxCollider>()->size = {1, 30, 1};
  }
  // Two bows, a gun and a launcher around the start with a long reach, placed just before a
  // strike: they start aiming a second later, when the body is already flying, and fire at it
  // wherever the level sends it.
  std::vector<BowScript*> AlongTheFlight() {
    Vec3 s = Part(1).position();
    std::vector<BowScript*> t = {Place("Turrets/Bow", s + Vec3{18, 8, 0}), Place("Turrets/Bow", s + Vec3{34, -1, 0}),
                                 Place("Turrets/GunTurret", s + Vec3{26, -1, 0}),
                                 Place("Turrets/RocketLauncher", s + Vec3{42, -1, 0})};
    for (auto* b : t) b->rangeAttack = 60;
    return t;
  }
  Transform& Part(int i) const { return pcm->playerMovement->collisionControls[i]->transform(); }
  // Runs until the attempt ends (or 30 s).
  void UntilEnd() {
    for (int i = 0; i < 60 * 30 && !ended; ++i) Frames(1);
    ASSERT_FALSE(Of("attempt_end").empty()) << "the attempt never ended";
  }
  // Every element of a pool that is out now.
  static std::vector<GameObject*> Out(PoolBase* pool) {
    std::vector<GameObject*> out;
    for (auto& r : pool->listGo)
      if (r.get() && r.get()->activeSelf()) out.push_back(r.get());
    return out;
  }
  BulletContainer* bullets() const { return BulletContainer::Instance; }

  std::vector<Ev> events;
  bool ended = false;
};

TEST_F(Turrets, AimAfterASecondFireOnceInRangeAtEachPartInTurnThenStop) {
  // The ragdoll stands at the start: one bow is near it, one is out of its range.
  Vec3 stand = Part(1).position();
  BowScript* near = Place("Turrets/Bow", stand + Vec3{14, -1.3f, 0});
  BowScript* far = Place("Turrets/Bow", stand + Vec3{40, -1.3f, 0});
  ASSERT_NE(near, nullptr);
  near->countShot = 16;  // past the fourteen parts
  Frames(1);
  EXPECT_FLOAT_EQ(near->timerShot, 0.2f) << "a bow shoots every 0.2 s";
  EXPECT_FLOAT_EQ(near->localCountShot, 16);
  Frames(49);
  EXPECT_FALSE(near->synced()) << "idle for the first game second";
  EXPECT_EQ(near->transform().rotation(), Quat::identity());
  Frames(20);
  ASSERT_TRUE(near->synced());
  Vec3 d = Part(0).position() - near->transform().position();
  EXPECT_NEAR(near->transform().right().x, d.normalized().x, 1e-3) << "it faces the head";
  EXPECT_NEAR(near->transform().right().y, d.normalized().y, 1e-3);
  EXPECT_TRUE(near->shotStarted());
  EXPECT_FALSE(far->shotStarted()) << "out of range: it only aims";
  // Each arrow leaves toward the next part: 0, 1, ..., 13, 0, 1.
  PoolBase* arrows = bullets()->poolArrow.get();
  std::set<GameObject*> out;
  for (auto* g : Out(arrows)) out.insert(g);
  std::vector<int> aimed;
  for (int f = 0; f < 60 * 5; ++f) {
    Frames(1);
    std::set<GameObject*> now;
    for (GameObject* g : Out(arrows)) now.insert(g);
    for (GameObject* g : now) {
      if (out.count(g)) continue;  // out since an earlier frame
      // A new arrow points along its launch from the muzzle; find the part it was aimed at.
      Vec3 dir = g->transform.right();
      int best = -1;
      float bestDot = -2;
      for (int p = 0; p < 14; ++p) {
        Vec3 to = (Part(p).position() - near->posStart[0]->position()).normalized();
        float dot = Vec3::Dot(to, dir);
        if (dot > bestDot) bestDot = dot, best = p;
      }
      aimed.push_back(best);
    }
    out = now;
  }
  EXPECT_EQ(static_cast<int>(Of("shot").size()), 16);
  for (auto& s : Of("shot")) {
    EXPECT_EQ(s.by, "turret");
    EXPECT_EQ(s.kind, "arrow");
  }
  EXPECT_EQ(near->idTarget(), 16 % 14) << "the cycle went round once and on to part 2";
  EXPECT_LE(near->countShot, 0) << "it stops when its shots are spent";
  ASSERT_EQ(aimed.size(), 16u);
  // Parts of a standing figure lie close together; the aim lines must at least follow the
  // order head (0) before the feet (10, 13), and come round to the head again.
  EXPECT_EQ(aimed[0], 0);
  EXPECT_EQ(aimed[14], 0);
  EXPECT_FALSE(far->shotStarted());
  // A full strike: the bow is out of shots and never fires again in this attempt.
  pcm->PowerTest(1.0f);
  Frames(60 * 3);
  EXPECT_EQ(static_cast<int>(Of("shot").size()), 16);
}

// A bow right beside the standing ragdoll, at its height or a little below: its arrows leave from
// the muzzle, well off the pivot it turns about, and every one must still reach the body.
TEST_F(Turrets, ABowBesideTheBodyHitsWithEveryArrow) {
  struct Case {
    float dx, dy;
  } cases[] = {{3.2f, -1.3f}, {-3.2f, -1.3f}, {4.5f, -2.6f}};
  Vec3 stand = Part(1).position();
  for (const Case& c : cases) {
    SCOPED_TRACE("bow at (" + std::to_string(c.dx) + ", " + std::to_string(c.dy) + ")");
    events.clear();
    BowScript* bow = Place("Turrets/Bow", stand + Vec3{c.dx, c.dy, 0});
    ASSERT_NE(bow, nullptr);
    bow->countShot = 14;  // one at every part
    for (int f = 0; f < 60 * 5 && bow->countShot > 0; ++f) Frames(1);
    Frames(30);  // the last arrow's flight
    EXPECT_EQ(Of("shot").size(), 14u);
    EXPECT_EQ(Of("hit").size(), Of("shot").size()) << "an arrow missed the body beside the bow";
    Object::Destroy(bow->transform().parent()->gameObject());
    pcm->ResetScene();
    MapManager::Instance->ResetMap();
    Frames(2);
  }
}

TEST_F(Turrets, TwoBarrelsFireAlongOneAimAVolleyDelayApart) {
  Vec3 stand = Part(1).position();
  BowScript* gun = Place("Turrets/GunTurret", stand + Vec3{12, -1.2f, 0});
  ASSERT_NE(gun, nullptr);
  ASSERT_EQ(gun->posStart.size(), 2u);
  Frames(2);
  PoolBase* rounds = bullets()->poolAmmo.get();
  ASSERT_GT(rounds->size(), 0) << "a gun turret starts the round pool";
  gun->transform().SetRotation(Quat::Euler(0, 0, 180));
  gun->Attack();
  double t0 = Time::time;
  auto out = Out(rounds);
  ASSERT_EQ(out.size(), 1u) << "the first barrel fires at once";
  GameObject* first = out[0];
  Vec3 firstAim = first->transform.right();
  double t1 = -1;
  GameObject* second = nullptr;
  for (int f = 0; f < 12 && !second; ++f) {
    Frames(1);
    for (GameObject* g : Out(rounds))
      if (g != first) second = g, t1 = Time::time;
  }
  ASSERT_NE(second, nullptr);
  EXPECT_NEAR(t1 - t0, 0.05, 1.0 / 60 + 1e-6) << "the second leaves 0.05 game seconds later";
  EXPECT_NEAR(Vec3::Dot(second->transform.right(), firstAim), 1, 1e-5) << "along the same aim";
  EXPECT_EQ(Of("shot").size(), 2u);
  for (auto& s : Of("shot")) EXPECT_EQ(s.kind, "bullet");
}

TEST_F(Turrets, ABodyPartStopsAProjectileAndReportsTheNearestPointOfItsBox) {
  pcm->PowerTest(1.0f);
  Frames(100);  // the strike has landed: the body takes damage
  ASSERT_TRUE(pcm->playerMovement->bDamage);
  // While a part's hit flash runs, a projectile is still stopped and told, but deals nothing.
  for (bool flashing : {false, true}) {
    SCOPED_TRACE(flashing ? "during a hit flash" : "no flash running");
    events.clear();
    for (auto* c : pcm->playerMovement->collisionControls) c->blockdame = flashing;
    const int part = 6;
    auto* probe = GameObject::Create("Probe");
    probe->layer = Layers::Projectile;
    auto* body = probe->AddComponent<Rigidbody>();
    body->useGravity = false;
    body->mass = 0.05f;
    probe->AddComponent<SphereCollider>()->radius = 0.35f;
    probe->AddComponent<HitKind>()->kind = HitBy::Bullet;
    auto* bullet = probe->AddComponent<ProbeBullet>();
    // Placed just off the part, moving into it with the part's own velocity plus a push.
    probe->transform.SetPosition(Part(part).position() + Vec3{0, 0.9f, 0});
    Frames(1);
    Rigidbody* pb = pcm->playerMovement->collisionControls[part]->Rgbr;
    for (int f = 0; f < 30 && bullet->calls == 0; ++f) {
      Vec3 to = (Part(part).position() - probe->transform.position()).normalized();
      body->SetVelocity(pb->velocity() + to * 30.f);
      Frames(1);
    }
    ASSERT_EQ(bullet->calls, 1) << "told once";
    EXPECT_FALSE(probe->activeSelf()) << "the part hides the projectile";
    EXPECT_TRUE(body->isKinematic) << "and stops it";
    auto* struck = bullet->struck->GetComponent<CollisionControl>();
    ASSERT_NE(struck, nullptr);
    // The point is the projectile's position with x and y each clamped into the part's box.
    Vec3 pc = struck->transform().position();
    Vec3 ext = struck->sprsMain[0]->bounds().extents;
    Vec3 p = probe->transform.position();
    EXPECT_FLOAT_EQ(bullet->at.x, std::clamp(p.x, pc.x - ext.x, pc.x + ext.x));
    EXPECT_FLOAT_EQ(bullet->at.y, std::clamp(p.y, pc.y - ext.y, pc.y + ext.y));
    EXPECT_TRUE(std::fabs(p.x - pc.x) > ext.x || std::fabs(p.y - pc.y) > ext.y)
        << "the probe's centre is outside the box, so the point was clamped";
    auto hits = Of("hit");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].kind, "bullet");
    EXPECT_EQ(hits[0].part, struck->iD);
    int bulletPoints = 0;
    for (auto& e : Of("points")) bulletPoints += e.by == "bullet";
    if (flashing)
      EXPECT_EQ(bulletPoints, 0) << "no damage during a flash";
    else
      EXPECT_GE(bulletPoints, 1) << "the hit scores as a bullet";
    Object::Destroy(probe);
    Frames(1);
  }
}

TEST_F(Turrets, TheNextAttemptStartsWithoutStuckArrowsWithEveryShotBackAndNoPoolGrown) {
  WallAt80();
  std::vector<BowScript*> turrets = AlongTheFlight();
  Frames(1);  // the turrets start, and with them the pools they need
  const int elements = bullets()->totalElements();
  auto attempt = [&] {
    events.clear();
    ended = false;
    pcm->PowerTest(1.0f);
    UntilEnd();
  };
  attempt();
  ASSERT_FALSE(HasFatalFailure());
  const size_t shots = Of("shot").size();
  EXPECT_GT(shots, 20u);
  EXPECT_FALSE(Of("hit").empty());
  // Whatever the flight left, one arrow rides on the torso and one stands in the ground.
  Bullet* arrow = bullets()->Arrow();
  arrow->Active(true);
  arrow->Hit(Part(6).gameObject(), Part(6).position());
  arrow->Active(false);
  ObFollow* inGround = bullets()->ArrowHit();
  inGround->SetUp(false, nullptr, Part(1));
  inGround->Active(true);
  ASSERT_GE(bullets()->poolArrowHit->activeCount(), 2);
  for (auto* t : turrets) EXPECT_LE(t->countShot, 0) << t->gameObject()->Path() << " fired all its shots";
  // What the screen flow does after the result screen on the same level.
  pcm->ResetScene();
  MapManager::Instance->ResetMap();
  EXPECT_EQ(bullets()->poolArrowHit->activeCount(), 0) << "no stuck arrows";
  for (PoolBase* p : {static_cast<PoolBase*>(bullets()->poolArrow.get()), static_cast<PoolBase*>(bullets()->poolAmmo.get()),
                      static_cast<PoolBase*>(bullets()->poolRocket.get())})
    EXPECT_EQ(p->activeCount(), 0) << p->gameObject()->Path();
  for (auto* t : turrets) {
    EXPECT_EQ(t->countShot, t->localCountShot);
    EXPECT_FALSE(t->shotStarted());
    EXPECT_TRUE(t->synced()) << "aiming goes on";
  }
  for (int i = 0; i < Part(6).childCount(); ++i)
    EXPECT_EQ(Part(6).GetChild(i)->gameObject()->GetComponent<ArrowSprite>(), nullptr) << "taken off the torso";
  Frames(1);
  EXPECT_EQ(bullets()->poolArrowHit->activeCount(), 0) << "still none on the next frame";
  EXPECT_EQ(bullets()->totalElements(), elements) << "no pool grew";
  EXPECT_EQ(bullets()->totalGrown(), 0);
  // The turrets aim again at once: this time they fire at the standing body before the strike.
  attempt();
  EXPECT_EQ(Of("shot").size(), shots) << "the same turrets fire their full count again";
  EXPECT_EQ(bullets()->totalElements(), elements);
}

TEST_F(Turrets, AFlightPastFiringTurretsAllocatesNothingOnTheFrameLoop) {
  if (!FB_COUNT_ALLOCATIONS) GTEST_SKIP() << "allocations are not counted under the sanitizers";
  AlongTheFlight();
  pcm->PowerTest(1.0f);
  Frames(2 * 60);
  alloccount::Reset();
  alloccount::Count(true);
  long beforeLastFrame = 0;
  for (int f = 0; f < 60 * 30 && !ended; ++f) {
    beforeLastFrame = alloccount::Total();
    Frames(1);
  }
  alloccount::Count(false);
  ASSERT_FALSE(Of("attempt_end").empty());
  EXPECT_GT(Of("shot").size(), 20u);
  EXPECT_FALSE(Of("hit").empty());
  EXPECT_EQ(beforeLastFrame, 0) << "heap allocations in the flight";
}

}  // namespace
