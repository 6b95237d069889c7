// Pools and projectiles on their own, with the shipped templates: the pool's fourth element and
// its Current rule, a projectile that passes through a collider and meets it again once reused,
// what a bow's arrow leaves where it lands, a hit that arrives twice, the rocket's explosion and
// the arrow rain's cap.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/Events.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "game/flow/BadLogic.h"
#include "game/flow/PhysicsNames.h"
#include "game/weapons/ArrowManager.h"
#include "game/weapons/ArrowScript.h"
#include "game/weapons/BulletContainer.h"
#include "game/weapons/BulletRocket.h"
#include "game/weapons/Effect.h"
#include "game/weapons/ObFollow.h"
#include "game/weapons/Pools.h"

#include "GameFixture.h"

using namespace engine;

namespace {

// The fixture gives each test a fresh bullet container built from the managers template and a list
// of the hits reported. Tests drive projectiles through the container or through pools of their
// own, step frames, then compare pool counts with that list. A frame here is a sixtieth of a
// second.
class Projectiles : public GameTest {
 protected:
  // Keeps hit events alone, as "kind:part". A hit that carries no part field shows as -2, so it
  // can't be mistaken for the -1 that the tests below expect from a plain object.
  void OnEvent(std::string_view type, const EventField* f, size_t n) override {
    if (type != "hit") return;
    std::string kind;
    int part = -2;
    for (size_t i = 0; i < n; ++i) {
      if (f[i].key == "kind") kind = std::string(f[i].s);
      if (f[i].key == "part") part = static_cast<int>(f[i].i);
    }
    hits.push_back(kind + ":" + std::to_string(part));
  }
  void SetUp() override {
    GameTest::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so without this check the
    // container would be built on a scene that failed to start.
    if (HasFatalFailure()) return;
    container = Content::Instantiate(Content::Load("Managers/Bullets"))->GetComponent<BulletContainer>();
    ASSERT_NE(container, nullptr);
    // The container must also be the registered instance, or code that reaches it through Instance
    // would work on other pools than the ones checked here.
    ASSERT_EQ(BulletContainer::Instance, container);
  }
  // The name is pasted into the JSON as it is, so it must not hold quotes or backslashes. Only x
  // and y of the size are used; the depth is fixed at 1.
  GameObject* Box(const std::string& name, Vec3 pos, Vec3 size, int layer) {
    auto t = Content::Parse(R"({"name": ")" + name + R"(", "components": [{"type": "BoxCollider", "size": [)" +
                                std::to_string(size.x) + "," + std::to_string(size.y) + R"(, 1]}]})",
                            "box.json");
    GameObject* go = Content::Instantiate(*t, nullptr, pos);
    go->layer = layer;
    return go;
  }
  // A pool of three round copies, made here rather than in the scene's manager.
  PoolBullet* SmallPool() {
    // The path and the count must be set before _Start, which makes the copies from them. It is
    // called by hand so that the pool is filled without running a frame.
    auto* go = GameObject::Create("SmallPool");
    auto* p = go->AddComponent<PoolBullet>();
    p->path = "Projectiles/Round";
    p->numberBulet = 3;
    p->_Start();
    return p;
  }

  // Set in SetUp and not deleted here; it belongs to the instantiated managers object.
  BulletContainer* container = nullptr;
  // One entry for each hit event, in order of arrival, for example "arrow:-1".
  std::vector<std::string> hits;
  int _listener = 0;
};

TEST_F(Projectiles, PoolHandsOutTheFirstFreeElementAndGrowsByOneWhenAllAreBusy) {
  PoolBullet* pool = SmallPool();
  ASSERT_EQ(pool->size(), 3);
  EXPECT_EQ(pool->activeCount(), 0) << "new elements are hidden";
  // Current returns the same inactive element until the caller activates it.
  Bullet* first = pool->Current();
  EXPECT_EQ(pool->Current(), first);
  // Each row first activates some elements, then asks for one without activating it. In the fourth
  // row the third element becomes busy, so the request makes a fourth: size 4, grown 1. The fifth
  // row activates nothing and must get that same element without more growth.
  struct Step {
    int activateBefore;  // how many more to take and activate first
    int wantSize;
    int wantGrown;
  } steps[] = {{0, 3, 0}, {1, 3, 0}, {1, 3, 0}, {1, 4, 1}, {0, 4, 1}, {1, 5, 2}};
  std::vector<Bullet*> taken;
  for (const auto& s : steps) {
    for (int i = 0; i < s.activateBefore; ++i) {
      // This is the element the previous row was handed and left hidden, so taking it adds nothing
      // to the pool; growth comes from the request after the loop.
      Bullet* b = pool->Current();
      ASSERT_NE(b, nullptr);
      b->Active(true);
      taken.push_back(b);
    }
    Bullet* next = pool->Current();
    SCOPED_TRACE(testing::Message() << taken.size() << " busy");
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(next->gameObject()->activeSelf()) << "the element handed out is free";
    for (Bullet* b : taken) EXPECT_NE(next, b);
    EXPECT_EQ(pool->Current(), next) << "asked again before activating: the same element";
    EXPECT_EQ(pool->size(), s.wantSize);
    EXPECT_EQ(pool->grown(), s.wantGrown);
  }
  ASSERT_EQ(taken.size(), 4u);
  // The fourth element is one of the pool from now on; hidden again, the first is free first.
  taken[0]->Active(false);
  // The fifth element is free as well, so this shows that the search prefers the earliest free
  // element to the newest.
  EXPECT_EQ(pool->Current(), taken[0]);
  pool->ResetPool();
  EXPECT_EQ(pool->activeCount(), 0);
  EXPECT_EQ(pool->size(), 5) << "a pool never shrinks";
  pool->_Start();
  EXPECT_EQ(pool->size(), 5) << "starting twice does nothing";
}

// Unlike PoolBullet, whose new elements stay hidden until the caller activates them, this pool
// hides only the copies it makes at the start. The template is active as made, which lets the test
// tell the two cases apart.
TEST_F(Projectiles, ObjectPoolKeepsThreeHiddenCopiesAndHandsOutAnExtraOneAsMade) {
  auto* go = GameObject::Create("Plain");
  auto* pool = go->AddComponent<ObjectPool>();
  pool->path = "Turrets/Bow";  // a template that is active as made
  Frames(1);  // started when first active
  ASSERT_EQ(pool->size(), 3);
  for (int i = 0; i < 3; ++i) {
    GameObject* c = pool->Current();
    EXPECT_FALSE(c->activeSelf());
    // Making all three busy forces the next request to create a copy.
    c->SetActive(true);
  }
  GameObject* extra = pool->Current();
  EXPECT_EQ(pool->size(), 4);
  EXPECT_TRUE(extra->activeSelf()) << "a copy made on demand is handed out as made";
}

TEST_F(Projectiles, PassesThroughTheIgnoredColliderAndMeetsItAgainOnceReused) {
  // The wall spans x from 2.75 to 3.25, across the round's path along y = 0.
  GameObject* wall = Box("Wall", {3, 0, 0}, {0.5f, 4, 1}, Layers::Default);
  Collider* wallCollider = wall->GetComponent<Collider>();
  // The round is placed while still hidden, then shown, then fired. Passing a collider makes
  // Attack ignore that pair; nullptr ignores nothing.
  auto launch = [&](Collider* ignore) {
    Bullet* round = container->Ammo();
    round->transform().SetPositionAndRotation({0, 0, 0}, Quat::identity());
    round->Active(true);
    round->Attack({20, 0}, ignore);
    return round;
  };
  container->RegisterBullet(ObjectType::Ammo);
  Bullet* round = launch(wallCollider);
  EXPECT_TRUE(Physics::GetIgnoreCollision(wallCollider, round->collMain.get()));
  Frames(30);  // half a second: 10 units, well past the wall
  EXPECT_TRUE(round->gameObject()->activeSelf()) << "passed through the ignored wall";
  EXPECT_GT(round->transform().position().x, 6);
  // Hiding has to undo the ignored pair. The pool hands out the same round again, and a pair left
  // over would let the next shot pass through the wall too.
  round->Active(false);
  EXPECT_FALSE(Physics::GetIgnoreCollision(wallCollider, round->collMain.get())) << "hidden: the wall counts again";
  Bullet* again = launch(nullptr);
  ASSERT_EQ(again, round) << "the same round, reused";
  Frames(30);
  EXPECT_FALSE(again->gameObject()->activeSelf()) << "the reused round stopped at the wall";
  // The wall's far face is at 3.25, so a round that ended below 3.5 did not get through.
  EXPECT_LT(again->transform().position().x, 3.5f);
}

TEST_F(Projectiles, BowArrowLeavesAStuckSpriteOnlyInTheGround) {
  container->RegisterBullet(ObjectType::Bow);
  // The second and third rows each change one thing from the first, the arrow or the layer, so
  // either alone must be enough to leave no sprite.
  struct Case {
    const char* arrow;  // template: a bow's arrow or the arrow rain's
    int layer;          // what it flies into
    bool stuck;
  } cases[] = {{"Projectiles/Arrow", Layers::Ground, true},
               {"Projectiles/RainArrow", Layers::Ground, false},
               {"Projectiles/Arrow", Layers::Default, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.arrow << " into layer " << c.layer);
    // Hides the sprite left by the previous case, so the count below starts from zero.
    container->ResetScene();
    // The box is 2 high around y = -5, so the arrow meets its top at -4, between the limits
    // checked below.
    GameObject* target = Box("Target", {0, -5, 0}, {8, 2, 1}, c.layer);
    GameObject* go = Content::Instantiate(Content::Load(c.arrow), nullptr, Vec3{0.3f, 0, 0});
    auto* arrow = go->GetComponent<ArrowScript>();
    arrow->Active(true);
    arrow->Attack({0, -15}, nullptr);
    // Stops as soon as the arrow hides itself; the limit of 60 frames keeps a miss from looping
    // for good.
    for (int i = 0; i < 60 && go->activeSelf(); ++i) Frames(1);
    EXPECT_FALSE(go->activeSelf()) << "the arrow leaves after its first contact";
    PoolObFollow* sprites = container->poolArrowHit.get();
    EXPECT_EQ(sprites->activeCount(), c.stuck ? 1 : 0);
    if (c.stuck) {
      Transform* s = nullptr;
      for (auto& r : sprites->listGo)
        if (r.get() && r.get()->activeSelf()) s = &r.get()->transform;
      ASSERT_NE(s, nullptr);
      // Where the arrow stopped, moved 0.1 toward the ground object's position.
      Vec3 p = s->position();
      // With the sprite near y = -4 the way to the box centre is (-0.3, -1), of length about
      // 1.044. A tenth of a unit along it moves x by about -0.029, from 0.3 to 0.271.
      EXPECT_NEAR(p.x, 0.3f + 0.1f * (-0.3f / std::sqrt(0.09f + (p.y + 5) * (p.y + 5))), 0.02f);
      EXPECT_LT(p.y, -3.5f);
      EXPECT_GT(p.y, -4.3f);
      EXPECT_NEAR(s->right().y, -1, 0.01) << "pointing along its flight";
      EXPECT_EQ(s->parent(), &sprites->transform()) << "free-standing (kept under its pool)";
    }
    // Both go at once, so the next case's arrow meets only its own target. This arrow was
    // instantiated directly and has no pool to return to.
    Object::DestroyImmediate(target);
    Object::DestroyImmediate(go);
  }
}

TEST_F(Projectiles, ArrowHitThatArrivesTwiceIsHandledOnce) {
  container->RegisterBullet(ObjectType::Bow);
  auto* part = GameObject::Create("Part");
  part->ReserveChildren(4);
  part->transform.SetPosition({2, 1, 0});
  Bullet* arrow = container->Arrow();
  arrow->transform().SetPosition({1.8f, 1, 0});
  arrow->Active(true);
  arrow->Attack({10, 0}, nullptr);
  arrow->Hit(part, {1.9f, 1.05f, 0});
  // The second contact is at another point on purpose: the sprite's position below shows that the
  // first one was used.
  arrow->Hit(part, {1.95f, 1.0f, 0});
  EXPECT_EQ(container->poolArrowHit->activeCount(), 1);
  ASSERT_EQ(part->transform.childCount(), 1) << "the stuck arrow rides on the part";
  Vec3 p = part->transform.GetChild(0)->position();
  EXPECT_NEAR(p.x, 1.9f, 1e-4);
  EXPECT_NEAR(p.y, 1.05f, 1e-4);
  EXPECT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0], "arrow:-1");
  // Hidden and reused, it takes a hit again.
  arrow->Active(false);
  arrow->Active(true);
  arrow->Hit(part, {2, 1, 0});
  EXPECT_EQ(container->poolArrowHit->activeCount(), 2);
  // A part holds so many stuck arrows at most; more still hit, but leave none.
  for (int i = 0; i < ArrowSprite::kMaxPerPart + 2; ++i) {
    arrow->Active(false);
    arrow->Active(true);
    arrow->Hit(part, {2, 1, 0});
  }
  EXPECT_EQ(container->poolArrowHit->activeCount(), ArrowSprite::kMaxPerPart);
  // The two handled hits above plus kMaxPerPart + 2 from the loop: a hit that leaves no sprite is
  // still reported.
  EXPECT_EQ(hits.size(), static_cast<size_t>(ArrowSprite::kMaxPerPart + 4));
  // The scene reset takes the stuck arrows off the part and hides them.
  container->ResetScene();
  EXPECT_EQ(part->transform.childCount(), 0);
  EXPECT_EQ(container->poolArrowHit->activeCount(), 0);
}

TEST_F(Projectiles, RocketHomesOnItsTargetAndExplodesWhereItIsHit) {
  container->RegisterBullet(ObjectType::Rocket);
  auto* target = GameObject::Create("Target");
  target->transform.SetPosition({6, 4, 0});
  Bullet* rocket = container->Rocket();
  rocket->transform().SetPosition({0, 0, 0});
  rocket->Active(true);
  // The target has no collider, so the rocket can't hit it by itself; the test decides when the
  // hit comes.
  rocket->AttackTarget(8, &target->transform, nullptr);
  Frames(20);
  Vec3 p = rocket->transform().position();
  Vec3 toTarget = (target->transform.position() - p).normalized();
  Vec3 heading = rocket->transform().right();
  EXPECT_GT(Vec3::Dot(toTarget, heading), 0.99f) << "it points at its target";
  EXPECT_GT(p.x, 1.f);
  target->transform.SetPosition({-2, 4, 0});  // it follows the target
  Frames(40);
  EXPECT_LT(rocket->transform().position().x, p.x);
  Vec3 at = rocket->transform().position();
  // Reported by hand at the rocket's own position, which is where the explosion must then appear.
  rocket->Hit(target, at);
  EXPECT_FALSE(rocket->gameObject()->activeSelf());
  PoolEffect* explosions = container->poolEffectRocket.get();
  ASSERT_EQ(explosions->activeCount(), 1);
  for (auto& r : explosions->listGo)
    if (r.get() && r.get()->activeSelf()) {
      EXPECT_NEAR(r.get()->transform.position().x, at.x, 1e-4);
      EXPECT_NEAR(r.get()->transform.position().y, at.y, 1e-4);
    }
  Frames(150);  // the smoke has cleared: the explosion went back to its pool
  EXPECT_EQ(explosions->activeCount(), 0);
  EXPECT_EQ(hits, std::vector<std::string>{"rocket:-1"});
}

// One arrow a copy, or a flight of them: every arrow of a copy leaves at once, from its place in
// the flight above the copy's random height, and a reset puts them back for the next attempt.
TEST_F(Projectiles, ArrowRainMakesAtMostAHundredArrowsUntilItsReset) {
  struct Case {
    const char* arrow;
    int perCopy;
  } cases[] = {{"Projectiles/RainArrow", 1}, {"Projectiles/RainVolley", 9}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.arrow);
    // The flag is static and the previous case leaves it true, so it has to be cleared before this
    // rain is made, or copies would drop during the idle check.
    BadLogic::playing = false;
    auto t = Content::Parse(std::string(R"({"name": "Rain", "position": [30, 0, 0], "components": [{"type": "ArrowManager", "go_Arrow": ")") +
                                k.arrow + R"(", "minHeight": 2, "maxHeight": 9}]})",
                            "rain.json");
    auto* rain = Content::Instantiate(*t)->GetComponent<ArrowManager>();
    Frames(1);
    ASSERT_EQ(rain->made(), ArrowManager::kMaxArrows) << "every arrow is made when the scene starts";
    EXPECT_EQ(rain->arrows(), ArrowManager::kMaxArrows * k.perCopy);
    Frames(60);
    EXPECT_EQ(rain->count(), 0) << "nothing while no attempt is playing";
    EXPECT_EQ(rain->inFlight(), 0);
    BadLogic::playing = true;
    Frames(60);  // one second: four copies
    EXPECT_EQ(rain->count(), 4);
    EXPECT_EQ(rain->inFlight(), 4 * k.perCopy) << "every arrow of a copy flies";
    // Both start far outside the height range, so the first active copy replaces them.
    float lowest = 1e9f, highest = -1e9f;
    for (int i = 0; i < rain->transform().childCount(); ++i) {
      Transform* copy = rain->transform().GetChild(i);
      // Copies still waiting for their turn are hidden and have no drop height to check.
      if (!copy->gameObject()->activeSelf()) continue;
      lowest = std::min(lowest, copy->position().y);
      highest = std::max(highest, copy->position().y);
    }
    EXPECT_GE(lowest, 2.f);
    EXPECT_LE(highest, 9.f);
    // Thirty seconds at four copies a second leaves time for about 120 more, so a count that ends
    // at kMaxArrows is held there by the cap.
    Frames(60 * 30);
    EXPECT_EQ(rain->count(), ArrowManager::kMaxArrows);
    EXPECT_EQ(rain->made(), ArrowManager::kMaxArrows) << "none made in play";
    // The attempt is still marked as playing, so the rain starts over from the reset without
    // another signal.
    rain->RessetArrow();
    EXPECT_EQ(rain->count(), 0);
    EXPECT_EQ(rain->inFlight(), 0);
    for (int i = 0; i < rain->transform().childCount(); ++i)
      EXPECT_FALSE(rain->transform().GetChild(i)->gameObject()->activeSelf());
    Frames(60);
    EXPECT_EQ(rain->count(), 4) << "after its reset it starts again";
    EXPECT_EQ(rain->inFlight(), 4 * k.perCopy) << "in formation again";
    Object::Destroy(rain->gameObject());
    Frames(1);
  }
}

}  // namespace

namespace {
TEST(WeaponTemplates, EveryShippedTemplateLoads) {
  // These tests don't use the fixture, so they clear the engine themselves, before and after, and
  // set the content root.
  Engine::Get().Reset();
  Content::SetRoot(FB_CONTENT_DIR);
  for (const char* path : {"Projectiles/Arrow", "Projectiles/RainArrow", "Projectiles/Rocket", "Projectiles/Round",
                           "Projectiles/Shard", "Projectiles/ArrowStuck", "Projectiles/RocketExplosion",
                           "Turrets/Bow", "Turrets/RocketLauncher", "Turrets/GunTurret", "Turrets/BowHead",
                           "Turrets/LauncherHead", "Turrets/GunHead", "Turrets/WoodStand", "Turrets/SteelStand",
                           "Managers/Bullets"}) {
    // Caught inside the loop so that one broken template is reported and the rest are still tried.
    try {
      Content::Load(path);
    } catch (const ContentError& e) {
      ADD_FAILURE() << e.what();
    }
  }
  Engine::Get().Reset();
}
}  // namespace

namespace {
// Content the weapons cannot work with fails to load, naming the file, the object and the field.
TEST(WeaponTemplates, BadContentFailsToLoadNamingFileObjectAndField) {
  Engine::Get().Reset();
  // The errors are expected here, so the log is silenced until the cases are done.
  Log::SetQuiet(true);
  // The root is needed although the JSON is inline: the pools name shipped templates, and only the
  // path meant to be missing may fail to resolve.
  Content::SetRoot(FB_CONTENT_DIR);
  // The object is given as the names from the root down, joined by slashes, such as
  // "Level/Bow/Head". The field is the component type and field name, or just the missing
  // component's type in the last case.
  struct Case {
    const char* what;
    const char* json;
    const char* object;  // the object path the message names
    const char* field;   // and the field
  } cases[] = {
      {"a pool of size 0",
       R"({"name": "Bullets", "children": [{"name": "Arrow", "components": [
            {"type": "PoolBullet", "path": "Projectiles/Arrow", "numberBulet": 0}]}]})",
       "Bullets/Arrow", "PoolBullet.numberBulet"},
      {"a stuck-arrow pool of size 0",
       R"({"name": "Bullets", "children": [{"name": "Stuck", "components": [
            {"type": "PoolObFollow", "path": "Projectiles/ArrowStuck", "number": 0}]}]})",
       "Bullets/Stuck", "PoolObFollow.number"},
      {"a pool without a template",
       R"({"name": "Bullets", "children": [{"name": "Rocket", "components": [{"type": "PoolBullet", "numberBulet": 4}]}]})",
       "Bullets/Rocket", "PoolBullet.path"},
      {"a pool of a template that does not exist",
       R"({"name": "Bullets", "children": [{"name": "Boom", "components": [
            {"type": "PoolEffect", "path": "Projectiles/NoSuchBlast", "number": 2}]}]})",
       "Bullets/Boom", "PoolEffect.path"},
      {"a turret without barrels",
       R"({"name": "Level", "children": [{"name": "Bow", "children": [{"name": "Head", "components": [
            {"type": "BowScript", "objectType": "Bow", "posStart": []}]}]}]})",
       "Level/Bow/Head", "BowScript.posStart"},
      {"a turret whose barrel is not there",
       R"({"name": "Level", "children": [{"name": "Gun", "components": [
            {"type": "BowScript", "objectType": "Ammo", "posStart": ["Muzzle", "Nowhere"]}], "children": [{"name": "Muzzle"}]}]})",
       "Level/Gun", "BowScript.posStart"},
      {"a turret that fires nothing",
       R"({"name": "Level", "children": [{"name": "Head", "components": [
            {"type": "BowScript", "objectType": "None", "posStart": ["."]}]}]})",
       "Level/Head", "BowScript.objectType"},
      {"an arrow without a body",
       R"({"name": "Arrow", "components": [{"type": "ArrowScript"}, {"type": "CircleCollider"}]})", "Arrow",
       "Rigidbody"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      Content::Parse(c.json, "bad.json");
      // Reached only when Parse returns without throwing.
      ADD_FAILURE() << "it loaded";
    } catch (const ContentError& e) {
      std::string m = e.what();
      // The file name is the one handed to Parse above, not a file on disk. The whole message is
      // printed on a mismatch.
      EXPECT_NE(m.find("bad.json"), std::string::npos) << m;
      EXPECT_NE(m.find(c.object), std::string::npos) << m;
      EXPECT_NE(m.find(c.field), std::string::npos) << m;
    }
  }
  Log::SetQuiet(false);
  Engine::Get().Reset();
}
}  // namespace
