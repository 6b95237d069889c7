// TNT blocks, the explosion pools, the zones around the blocks, the placement on the ground and
// the meteor, in a small world with the shipped sound player.
#include <map>

#include "HazardFixture.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/ParticleSystem.h"
#include "game/flow/MapConfigScript.h"
#include "game/hazards/CollTNT.h"
#include "game/hazards/DirectionTNT.h"
#include "game/hazards/EffectTnt.h"
#include "game/hazards/MeteoChil.h"
#include "game/hazards/TNTColl.h"
#include "game/hazards/TNTScript.h"
#include "game/hazards/TNTSpawn.h"
#include "game/presentation/EffectManager.h"
#include "game/presentation/SoundScript.h"
#include "game/weapons/BulletContainer.h"
#include "game/weapons/Pools.h"

using namespace engine;

namespace {

// Follows an explosion from its cause to its traces: a thrown part strikes a TNTScript block,
// EffectManager lends an idle EffectTnt from a pool, and the tests read the outcome from the
// pools, the recorded sounds and the explosion events. SetUp builds just two small effects and one
// large one, so that a few blocks can exhaust a pool. Blocks hang under one shared map, whose
// ResetMap brings them back. The remaining tests drive the effects, the pull and stop zones, the
// ground placement, the meteor and the shards without a block being struck.
class Explosives : public HazardTest {
 protected:
  void SetUp() override {
    HazardTest::SetUp();
    Content::Instantiate(Content::Load("Managers/Sound"));
    auto* g = GameObject::Create("Effects");
    // Kept inactive while the pools are filled, so that the manager wakes with tnt1 and tnt3
    // complete.
    g->SetActive(false);
    em = g->AddComponent<EffectManager>();
    for (int i = 0; i < 2; ++i) em->tnt1.push_back(Effect(g, "Small" + std::to_string(i)));
    em->tnt3.push_back(Effect(g, "Large0"));
    g->SetActive(true);
    map = GameObject::Create("Map")->AddComponent<MapConfigScript>();
    // Collects the name field of each explosion event, in the order the events arrive.
    _events = EventLog::AddListener([this](std::string_view type, const EventField* f, size_t n, std::string_view) {
      if (type == "explosion")
        for (size_t i = 0; i < n; ++i)
          if (f[i].key == "name") explosions.emplace_back(f[i].s);
    });
  }
  void TearDown() override {
    // The listener captures this fixture, so it has to be removed before the fixture is destroyed.
    EventLog::RemoveListener(_events);
    HazardTest::TearDown();
  }
  static Ref<EffectTnt> Effect(GameObject* parent, const std::string& name) {
    auto* g = GameObject::Create(name);
    g->transform.SetParent(&parent->transform, false);
    auto* ps = g->AddComponent<ParticleSystem>();
    // With no start on awake and no loop, a playing particle system means that something set the
    // effect off.
    ps->playOnAwake = false;
    ps->looping = false;
    return g->AddComponent<EffectTnt>()->ref<EffectTnt>();
  }
  // Builds a block under the map, asleep until its fields are set. The id picks the pool: 1 draws
  // from tnt1, 2 from tnt3.
  TNTScript* Block(const char* name, Vec3 at, int id, float breakForce = 5) {
    auto* g = GameObject::Create(name);
    g->SetActive(false);
    g->transform.SetParent(&map->transform(), false);
    g->transform.SetPosition(at);
    g->AddComponent<BoxCollider>();
    auto* t = g->AddComponent<TNTScript>();
    t->id = id;
    t->breakForce = breakForce;
    g->SetActive(true);
    return t;
  }
  // A body part thrown at a block from 3 units to its left.
  Rigidbody* Throw(TNTScript* t, float speed) {
    // At 20 units per second the part covers these 3 units in 0.15 s, fewer than 8 steps of kStep,
    // well within the 30 frames the callers wait.
    Rigidbody* p = Part(t->transform().position() + Vec3(-3, 0, 0), 0.3f);
    p->SetVelocity({speed, 0, 0});
    return p;
  }
  int Busy(const std::vector<Ref<EffectTnt>>& pool) {
    int n = 0;
    for (auto& e : pool) n += e->busy() ? 1 : 0;
    return n;
  }

  EffectManager* em = nullptr;
  MapConfigScript* map = nullptr;
  std::vector<std::string> explosions;
  int _events = 0;
};

TEST_F(Explosives, ABlockBreaksOnlyAboveItsBreakForceOrAtAVehiclePartsTouch) {
  auto* g = GameObject::Create("T");
  auto* t = g->AddComponent<TNTScript>();
  t->breakForce = 12;
  // The force bound is exclusive: with a breakForce of 12, speed 12 holds and 12.001 breaks. A
  // VehicleHurt part breaks the block even at speed 0, while a VehicleSpent part at speed 0 does
  // not.
  struct Case {
    float speed;
    int layer;
    bool breaks;
  } cases[] = {{12, Layers::RagdollPart, false}, {12.001f, Layers::RagdollPart, true}, {11, Layers::Projectile, false},
               {0, Layers::VehicleHurt, true},   {0, Layers::VehicleSpent, false},     {30, Layers::Default, true}};
  for (auto& c : cases) EXPECT_EQ(t->Breaks(c.speed, c.layer), c.breaks) << c.speed << " layer " << c.layer;
}

TEST_F(Explosives, AStruckBlockGoesOffVanishesAndComesBackOnTheMapsReset) {
  TNTScript* t = Block("Tnt", {2, 0, 0}, 1);
  Frames(1, kStep);
  Throw(t, 20);
  for (int i = 0; i < 30 && !t->played(); ++i) Frames(1, kStep);
  ASSERT_TRUE(t->played());
  EXPECT_EQ(Busy(em->tnt1), 1);
  EXPECT_EQ(Busy(em->tnt3), 0);
  EXPECT_EQ(em->tnt1[0]->transform().position(), Vec3(2, 0, 0));  // no posEffect: its own place
  EXPECT_TRUE(em->tnt1[0]->parS->isPlaying());
  EXPECT_FALSE(t->gameObject()->activeSelf());
  EXPECT_EQ(explosions, std::vector<std::string>{"Tnt"});
  ASSERT_FALSE(sounds.empty());
  EXPECT_EQ(sounds.back(), "explosion");
  // The reset undoes both halves of the explosion: the hidden object is shown again and played is
  // cleared, so the block is armed once more.
  map->ResetMap();
  EXPECT_TRUE(t->gameObject()->activeSelf());
  EXPECT_FALSE(t->played());
}

TEST_F(Explosives, ALargeBlockDrawsFromTheLargePoolAndPlaysTheSecondBoom) {
  TNTScript* t = Block("Big", {2, 0, 0}, 2);
  Frames(1, kStep);
  Throw(t, 20);
  for (int i = 0; i < 30 && !t->played(); ++i) Frames(1, kStep);
  ASSERT_TRUE(t->played());
  EXPECT_EQ(Busy(em->tnt1), 0);
  EXPECT_EQ(Busy(em->tnt3), 1);
  ASSERT_FALSE(sounds.empty());
  EXPECT_EQ(sounds.back(), "explosion2");
}

TEST_F(Explosives, ABlockStruckOffScreenStaysArmedAndGoesOffLater) {
  // The camera looks at the origin and sees 10 units up and down, so x = 100 is far out of view.
  TNTScript* t = Block("Far", {100, 0, 0}, 1);
  Frames(1, kStep);
  Rigidbody* p = Throw(t, 20);
  // These 20 steps are 0.4 s, more than the part needs to cross its 3 units, so the block has been
  // struck by now and has ignored the hit.
  Frames(20, kStep);
  EXPECT_FALSE(t->played());
  EXPECT_TRUE(t->gameObject()->activeSelf());
  EXPECT_EQ(Busy(em->tnt1), 0);
  // The camera comes; another hard hit sets it off.
  cc->transform().SetPosition({100, 0, -10});
  // The same part is put back 3 units to the left with fresh speed, since the first hit has
  // changed its course.
  p->transform().SetPosition({97, 0, 0});
  p->SetVelocity({20, 0, 0});
  for (int i = 0; i < 30 && !t->played(); ++i) Frames(1, kStep);
  EXPECT_TRUE(t->played());
  EXPECT_EQ(Busy(em->tnt1), 1);
}

TEST_F(Explosives, WithEveryEffectBusyAFurtherBlockGoesOffUnseenAndStaysUntilTheReset) {
  // Three blocks compete for the two effects in tnt1. Each stands in a row of its own, at y 0, 4
  // and -4, so a thrown part meets just its own block.
  TNTScript* a = Block("A", {-6, 0, 0}, 1);
  TNTScript* b = Block("B", {0, 4, 0}, 1);
  TNTScript* c = Block("C", {6, -4, 0}, 1);
  Frames(1, kStep);
  for (TNTScript* t : {a, b, c}) Throw(t, 20);
  for (int i = 0; i < 30 && !(a->played() && b->played() && c->played()); ++i) Frames(1, kStep);
  ASSERT_TRUE(a->played() && b->played() && c->played());
  EXPECT_EQ(Busy(em->tnt1), 2);
  // The event is tied to the effect: the block that found none counts as played but logs no
  // explosion.
  EXPECT_EQ(explosions.size(), 2u);
  int hidden = 0;
  for (TNTScript* t : {a, b, c}) hidden += t->gameObject()->activeSelf() ? 0 : 1;
  EXPECT_EQ(hidden, 2) << "the block without an effect stays in view";
  // The sound does not depend on a free effect, so three booms are heard for two logged
  // explosions.
  int booms = 0;
  for (auto& s : sounds) booms += s == "explosion" ? 1 : 0;
  EXPECT_EQ(booms, 3);
}

TEST_F(Explosives, AnEffectReturnsToItsPool5GameSecondsAfterItWentOffLongerInSlowMotion) {
  for (float scale : {1.f, 0.5f}) {
    Time::timeScale = scale;
    // The physics step shrinks with the time scale. At 0.5 a frame of 0.02 real seconds is 0.01
    // game seconds, which is again one step.
    Time::fixedDeltaTime = 0.02f * scale;
    bool called = false;
    // The callback has to run inside the call itself, not when the effect ends, because called is
    // checked before any frame passes.
    em->Play1Tnt(1, {0, 0, 0}, [&] { called = true; });
    EXPECT_TRUE(called);
    EffectTnt* e = em->tnt1[0].get();
    ASSERT_TRUE(e->busy());
    double start = Time::unscaledTime;
    int frames = 0;
    // The cap of 2000 frames is 40 s, well above the 10 s expected at half speed, so a stuck
    // effect fails the test instead of hanging it.
    while (e->busy() && frames < 2000) {
      Frames(1, kStep);
      ++frames;
    }
    double real = Time::unscaledTime - start;
    EXPECT_NEAR(real, 5 / scale, 0.05) << "time scale " << scale;
  }
  // Time's fields are global, so they are put back for the tests that follow.
  Time::timeScale = 1;
  Time::fixedDeltaTime = 0.02f;
}

TEST_F(Explosives, TheSceneResetIdlesEveryExplosion) {
  // A null callback is allowed; the effect becomes busy all the same.
  em->Play1Tnt(1, {0, 0, 0}, nullptr);
  em->Play1Tnt(2, {0, 0, 0}, nullptr);
  EXPECT_EQ(Busy(em->tnt1) + Busy(em->tnt3), 2);
  em->ResetPool();
  EXPECT_EQ(Busy(em->tnt1) + Busy(em->tnt3), 0);
}

TEST_F(Explosives, ShakeGrowsAsTheExplosionIsNearerTheMiddleOfTheView) {
  // The strength falls linearly over the range of 30: a distance of 15 gives 1 - 15/30 = 0.5. Past
  // the range it is held at 0, so 45 does not turn negative.
  struct Case {
    float distance, want;
  } cases[] = {{0, 1}, {15, 0.5f}, {30, 0}, {45, 0}};
  for (auto& c : cases) EXPECT_FLOAT_EQ(EffectTnt::ShakeStrength(c.distance, 30), c.want) << c.distance;
  em->Play1Tnt(1, {3, 0, 0}, nullptr);
  EXPECT_TRUE(cc->shaking());
}

TEST_F(Explosives, PullZonePullsPartsTowardItsCentreAndStopZoneHoldsEverything) {
  auto* pull = GameObject::Create("Pull");
  auto* c = pull->AddComponent<BoxCollider>();
  c->size = {6, 6, 1};
  c->isTrigger = true;
  pull->AddComponent<TNTColl>()->forceV = 0.5f;
  // The part starts inside the 6 by 6 trigger, 2 units left of its centre and level with it, so
  // the pull should act along +x alone.
  Rigidbody* part = Part({-2, 0, 0});
  Frames(5, kStep);
  EXPECT_GT(part->velocity().x, 1.f);
  EXPECT_NEAR(part->velocity().y, 0, 1e-4);

  auto* stop = GameObject::Create("Stop");
  stop->transform.SetPosition({10, 0, 0});
  auto* s = stop->AddComponent<BoxCollider>();
  s->size = {4, 4, 1};
  s->isTrigger = true;
  stop->AddComponent<CollTNT>();
  auto* crate = GameObject::Create("Crate");  // not a body part: held all the same
  crate->transform.SetPosition({10, 1, 0});
  crate->AddComponent<BoxCollider>()->size = {0.5f, 0.5f, 1};
  auto* rb = crate->AddComponent<Rigidbody>();
  rb->SetVelocity({3, 3, 0});
  // At (3, 3) the crate would move about 0.25 units in three steps, so even unchecked it would
  // still be inside the 4 by 4 zone when measured.
  Frames(3, kStep);
  EXPECT_NEAR(rb->velocity().magnitude(), 0, 0.3f);
}

TEST_F(Explosives, PlacementSetsTheBlockOnTheGroundAtTheMapsScaleAndStaysWithoutGround) {
  map->transform().SetLocalScale({0.5f, 0.5f, 1});
  auto* ground = GameObject::Create("Ground");
  ground->layer = Layers::Ground;
  ground->transform.SetPosition({0, -3, 0});
  ground->AddComponent<BoxCollider>()->size = {10, 2, 1};  // top at y = -2
  auto make = [&](Vec3 at) {
    auto* g = GameObject::Create("Tnt");
    g->SetActive(false);
    g->transform.SetParent(&map->transform(), false);
    g->transform.SetPosition(at);
    g->AddComponent<TNTSpawn>()->rangeY = 0.5f;
    g->SetActive(true);
    return g;
  };
  GameObject* on = make({1, 4, 0});
  // The ground spans x from -5 to 5, so there is nothing beneath x = 30 and the block has to keep
  // its position.
  GameObject* off = make({30, 4, 0});
  Frames(1, kStep);
  EXPECT_EQ(on->transform.localScale(), Vec3(4, 4, 4));
  EXPECT_NEAR(on->transform.position().x, 1, 1e-4);
  // The ground's top at -2 plus rangeY of 0.5 gives -1.5.
  EXPECT_NEAR(on->transform.position().y, -1.5f, 1e-4);
  EXPECT_EQ(off->transform.position(), Vec3(30, 4, 0));
}

TEST_F(Explosives, AMeteorGoesOffWhereItLandsAndIsGone) {
  auto* floor = GameObject::Create("Floor2D");
  floor->transform.SetPosition({0, -5, 0});
  floor->AddComponent<BoxCollider2D>()->size = {20, 1};
  auto* m = GameObject::Create("Meteor");
  m->SetActive(false);
  m->transform.SetParent(&map->transform(), false);
  m->transform.SetPosition({2, 5, 0});
  // The tilt gives the later angle check its meaning: the explosion has to stand upright although
  // the meteor carrying it does not.
  m->transform.SetRotation(Quat::Euler(0, 0, 40));
  m->AddComponent<CircleCollider2D>()->radius = 0.5f;
  m->AddComponent<Rigidbody2D>();
  auto* tg = GameObject::Create("Boom");
  tg->transform.SetParent(&m->transform, false);
  tg->SetActive(false);
  tg->AddComponent<ParticleSystem>()->playOnAwake = false;
  auto* effect = tg->AddComponent<EffectTnt>();
  auto* chil = m->AddComponent<MeteoChil>();
  chil->tnt = effect->ref<EffectTnt>();
  m->SetActive(true);
  for (int i = 0; i < 200 && !chil->spent(); ++i) Frames(1, kStep);
  ASSERT_TRUE(chil->spent()) << "the meteor never landed";
  EXPECT_FALSE(m->activeSelf());
  EXPECT_EQ(explosions, std::vector<std::string>{"Meteor"});
  // The effect has to leave the meteor before that is switched off, because an inactive parent
  // would take the explosion out of play with it.
  EXPECT_EQ(effect->transform().parent(), &map->transform());
  // The floor's top is at -4.5, and the meteor's radius of 0.5 puts its centre at -4 on landing.
  EXPECT_NEAR(effect->transform().position().y, -4, 0.6f);
  EXPECT_NEAR(effect->transform().eulerAngles().z, 0, 1e-3);
  EXPECT_TRUE(effect->busy());
  EXPECT_TRUE(effect->parS->isPlaying());
}

}  // namespace

namespace {
// An explosion throws one shard of the shared pool along each of its directions at its speed.
TEST_F(Explosives, AnExplosionThrowsAShardAlongEachDirection) {
  Content::Instantiate(Content::Load("Managers/Bullets"));
  auto* bc = BulletContainer::Instance;
  ASSERT_NE(bc, nullptr);
  Frames(1, kStep);
  GameObject* g = Content::Instantiate(Content::Load("Effects/ExplosionLarge"));
  auto* e = g->GetComponent<EffectTnt>();
  // Replaces the fixture's bare large effect, which was given no shard directions, with the
  // shipped one.
  em->tnt3[0] = e->ref<EffectTnt>();
  em->Play1Tnt(2, {5, 3, 0}, nullptr);
  DirectionTNT* d = e->directionTnt.get();
  ASSERT_NE(d, nullptr);
  PoolBullet* pool = bc->poolTtnHit.get();
  ASSERT_NE(pool, nullptr);
  // Read before another frame runs: the shards are taken from the pool during Play1Tnt, one for
  // each direction.
  EXPECT_EQ(pool->activeCount(), static_cast<int>(d->directions.size()));
  Frames(1, kStep);
  int matched = 0;
  for (auto& r : pool->listGo) {
    GameObject* s = r.get();
    if (!s || !s->activeSelf()) continue;
    Vec3 v = s->GetComponent<Rigidbody>()->velocity();
    EXPECT_NEAR(v.magnitude(), e->fSpeed, 0.5f);
    // Each active shard is compared with all the directions, within 0.01, so the order of shards
    // in the pool does not matter.
    for (Vec2 dir : d->directions) matched += Vec2::Distance(v.xy().normalized(), dir) < 0.01f ? 1 : 0;
  }
  EXPECT_EQ(matched, static_cast<int>(d->directions.size()));
  // The pool must hold enough shards for a large explosion from the start, without making more.
  EXPECT_EQ(pool->grown(), 0);
}
}  // namespace
