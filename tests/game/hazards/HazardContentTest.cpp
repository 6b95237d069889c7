// The shipped hazard templates and explosion pools: every one loads, the explosions' shard
// directions point at their arrow markers, the pools start idle, and a shipped saw, fan and wind
// zone run as the hazards do.
#include <cmath>

#include "HazardFixture.h"
#include "game/hazards/DirectionTNT.h"
#include "game/hazards/EffectTnt.h"
#include "game/hazards/FanScript.h"
#include "game/hazards/HitKind.h"
#include "game/hazards/Saw.h"
#include "game/hazards/WinZone.h"
#include "game/presentation/EffectManager.h"

using namespace engine;

namespace {

// Works on the shipped templates instead of hand-built objects: each test instantiates what it
// needs through Content and inspects the components that come out. The checks go from static data,
// such as score kinds, shard directions and pool sizes, to a short run of moving hazards in the
// small world of HazardTest. The last test turns this round and feeds broken JSON to
// Content::Parse, where the error message is the result.
class HazardContent : public HazardTest {};

TEST_F(HazardContent, EveryTemplateLoadsAndNamesWhatItIsForTheScore) {
  struct Case {
    const char* path;
    bool hasKind;
    HitBy kind;
  } cases[] = {{"Hazards/Saw", true, HitBy::Saw},
               {"Hazards/Fan", true, HitBy::Fan},
               {"Hazards/Bumper", true, HitBy::Bumper},
               {"Hazards/PullBox", true, HitBy::Pull},
               {"Hazards/PushBlock", true, HitBy::Block},
               {"Hazards/TNT", false, HitBy::Obstacle},
               {"Hazards/TNTSmall", false, HitBy::Obstacle},
               {"Hazards/Meteor", false, HitBy::Obstacle},
               {"Hazards/WindZone", false, HitBy::Obstacle},
               {"Effects/ExplosionSmall", false, HitBy::Obstacle},
               {"Effects/ExplosionLarge", false, HitBy::Obstacle}};
  // In rows where hasKind is false the kind is a filler, since it is compared only when the
  // component exists.
  for (auto& c : cases) {
    GameObject* g = nullptr;
    // A fatal check, because g is dereferenced right below and would still be null after a failed
    // load.
    ASSERT_NO_THROW(g = Content::Instantiate(Content::Load(c.path))) << c.path;
    auto* k = g->GetComponent<HitKind>();
    // Checks both ways: a HitKind that turns up on a TNT block fails just like one missing from
    // the saw.
    EXPECT_EQ(k != nullptr, c.hasKind) << c.path;
    if (k) {
      EXPECT_EQ(k->kind, c.kind) << c.path;
    }
  }
}

TEST_F(HazardContent, ShardDirectionsAreUnitVectorsTowardTheArrows) {
  for (const char* path : {"Effects/ExplosionSmall", "Effects/ExplosionLarge"}) {
    GameObject* g = Content::Instantiate(Content::Load(path));
    auto* e = g->GetComponent<EffectTnt>();
    ASSERT_NE(e, nullptr);
    DirectionTNT* d = e->directionTnt.get();
    ASSERT_NE(d, nullptr) << path;
    // The sizes have to agree before the loop, which uses one index for both lists.
    ASSERT_EQ(d->arrows.size(), d->directions.size());
    ASSERT_GE(d->directions.size(), 8u);
    for (size_t i = 0; i < d->arrows.size(); ++i) {
      // The direction runs in the xy plane from the DirectionTNT's own position to the arrow,
      // scaled to length 1. An arrow 3 to the right and 4 up gives (0.6, 0.8).
      Vec2 want = (d->arrows[i]->position().xy() - d->transform().position().xy()).normalized();
      EXPECT_NEAR(d->directions[i].x, want.x, 1e-3) << path << " " << i;
      EXPECT_NEAR(d->directions[i].y, want.y, 1e-3) << path << " " << i;
    }
  }
}

TEST_F(HazardContent, TheEffectManagerHasIdleExplosionPoolsOfBothSizes) {
  Content::Instantiate(Content::Load("Managers/Effects"));
  auto* em = EffectManager::Instance;
  ASSERT_NE(em, nullptr);
  EXPECT_EQ(em->tnt1.size(), 4u);
  EXPECT_EQ(em->tnt3.size(), 4u);
  for (auto* pool : {&em->tnt1, &em->tnt3})
    for (auto& r : *pool) {
      ASSERT_TRUE(r);
      EXPECT_FALSE(r->busy());
    }
  // One small explosion takes the first effect of its own pool and leaves the large pool idle.
  em->Play1Tnt(1, {0, 0, 0}, nullptr);
  EXPECT_TRUE(em->tnt1[0]->busy());
  EXPECT_FALSE(em->tnt3[0]->busy());
}

TEST_F(HazardContent, AShippedSawFanAndWindZoneRunInsideABox) {
  // The box reaches from -15 to 15 in x and from -10 to 10 in y, so the three hazards and the part
  // added later all lie inside it.
  Box({0, 0, 0}, {30, 20, 1});
  GameObject* s = Content::Instantiate(Content::Load("Hazards/Saw"), nullptr, Vec3(-6, 0, 0));
  GameObject* f = Content::Instantiate(Content::Load("Hazards/Fan"), nullptr, Vec3(6, 0, 0));
  GameObject* w = Content::Instantiate(Content::Load("Hazards/WindZone"), nullptr, Vec3(0, 5, 0));
  Frames(4, kStep);
  auto* saw = s->GetComponent<Saw>();
  auto* fan = f->GetComponent<FanScript>();
  // Both rotors have to be at their set speed after four steps, 0.08 s.
  EXPECT_NEAR(saw->rg2d->angularVelocity().z, saw->fspeed, 0.1f);
  EXPECT_NEAR(fan->rg2d->angularVelocity().z, fan->fspeed, 0.1f);
  EXPECT_TRUE(saw->ads->isPlaying());
  EXPECT_EQ(saw->transform().position(), Vec3(-6, 0, 0));  // held on its axle
  auto* zone = w->GetComponentInChildren<WinZone>();
  ASSERT_NE(zone, nullptr);
  // Part makes a body without gravity and at rest, so the speed it gains along x comes from the
  // wind.
  Rigidbody* part = Part({0, 5, 0});
  Frames(20, kStep);
  EXPECT_GT(part->velocity().x, 1.f);
}

}  // namespace

namespace {
// Hazard content that cannot work fails to load, naming the file, the object and the field.
TEST_F(HazardContent, BadHazardContentFailsToLoadNamingFileObjectAndField) {
  // named holds the pieces the error has to mention, such as the object's path from the root, the
  // component and the field.
  struct Case {
    const char* what;
    const char* json;
    std::vector<std::string> named;
  } cases[] = {
      {"a saw without a body",
       R"({"name": "Level", "children": [{"name": "Saw", "components": [{"type": "Saw", "fspeed": 9}]}]})",
       {"Level/Saw", "Saw", "Rigidbody"}},
      {"a fan without a body",
       R"({"name": "Level", "children": [{"name": "Fan", "components": [{"type": "FanScript"}]}]})",
       {"Level/Fan", "FanScript", "Rigidbody"}},
      {"a push block with a missing marker",
       R"({"name": "Level", "children": [{"name": "Push", "children": [{"name": "End"},
           {"name": "Block", "components": [{"type": "Rigidbody", "isKinematic": true},
             {"type": "PushScript", "posEnd": "../End"}]}]}]})",
       {"Level/Push/Block", "PushScript.posStart"}},
      {"a TNT block without its effect marker",
       R"({"name": "Level", "children": [{"name": "Tnt", "components": [{"type": "TNTScript", "breakForce": 10}]}]})",
       {"Level/Tnt", "TNTScript.posEffect"}},
      {"an explosion without shard directions",
       R"({"name": "Boom", "components": [{"type": "ParticleSystem"}, {"type": "EffectTnt"}]})",
       {"Boom", "EffectTnt.directionTnt"}},
      {"shard directions that do not match their arrows",
       R"({"name": "Dirs", "components": [{"type": "DirectionTNT", "arrows": ["A", "B"], "directions": [[1, 0]]}],
           "children": [{"name": "A"}, {"name": "B"}]})",
       {"Dirs", "DirectionTNT.directions", "2 arrows"}},
      {"a meteor without its explosion",
       R"({"name": "Meteor", "components": [{"type": "MeteoChil"}]})",
       {"Meteor", "MeteoChil.tnt"}},
  };
  for (auto& c : cases) {
    try {
      // The content has to be refused while it is parsed, before anything is instantiated. The
      // second argument is the file name expected back in the message.
      Content::Parse(c.json, "bad_hazard.json");
      // Reached only when the bad content was accepted. The failure is not fatal, so the remaining
      // cases still run.
      ADD_FAILURE() << c.what << " loaded";
    } catch (const ContentError& e) {
      std::string m = e.what();
      EXPECT_NE(m.find("bad_hazard.json"), std::string::npos) << c.what << ": " << m;
      // The message is searched for its pieces, not compared whole, so its wording can change as
      // long as these names stay in it.
      for (auto& n : c.named) EXPECT_NE(m.find(n), std::string::npos) << c.what << ": " << m << " (wants " << n << ")";
    }
  }
}
}  // namespace
