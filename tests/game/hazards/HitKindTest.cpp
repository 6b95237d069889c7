// What a body part struck, as the "points" events report it: the nearest HitKind on the touched
// object or its ancestors, else the rule by layer and wind zone; and in the real game scene the
// strike scores as the pusher and the landing as the ground.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "engine/core/Content.h"
#include "engine/core/Engine.h"
#include "game/flow/PhysicsNames.h"
#include "game/hazards/HitKind.h"

using namespace engine;

namespace {

// Checks how a strike gets its kind at three levels: the plain lookup on a hand-built tree of
// objects, the loading of the kind from content, and the points events of a whole attempt in the
// game scene. The first two reset the engine before and after, so their objects do not meet those
// of another test. The scene test gathers the events in its fixture while frames run, and judges
// them only once the attempt has ended.
TEST(HitKind, NearestKindOnTheObjectOrAnAncestorElseTheLayerRule) {
  Engine::Get().Reset();
  auto* mount = GameObject::Create("Mount");
  mount->AddComponent<HitKind>()->kind = HitBy::Saw;
  auto* blade = GameObject::Create("Blade");
  blade->transform.SetParent(&mount->transform, false);
  auto* tip = GameObject::Create("Tip");
  tip->transform.SetParent(&blade->transform, false);
  tip->layer = Layers::Ground;  // a kind of its own wins over the layer
  auto* fan = GameObject::Create("FanBlade");
  fan->transform.SetParent(&blade->transform, false);
  fan->AddComponent<HitKind>()->kind = HitBy::Fan;  // the nearest one counts
  auto* ground = GameObject::Create("Ground");
  ground->layer = Layers::Ground;
  auto* pusher = GameObject::Create("PusherArm");
  pusher->layer = Layers::Pusher;
  auto* crate = GameObject::Create("Crate");

  // Neither Tip nor Blade has a kind, so the search climbs to Mount and finds Saw, in wind or out
  // of it. Ground has none on its path, and there the wind flag beats the layer: ground becomes
  // wind.
  struct Case {
    GameObject* go;
    bool inWind;
    HitBy want;
  } cases[] = {
      {tip, false, HitBy::Saw},        {tip, true, HitBy::Saw},     {fan, false, HitBy::Fan},
      {ground, false, HitBy::Ground},  {ground, true, HitBy::Wind}, {pusher, false, HitBy::Pusher},
      {crate, false, HitBy::Obstacle}, {crate, true, HitBy::Wind},  {nullptr, false, HitBy::Obstacle},
  };
  for (auto& c : cases)
    EXPECT_EQ(HitKind::Of(c.go, c.inWind), c.want) << (c.go ? c.go->name : "none") << " wind " << c.inWind;
  EXPECT_STREQ(HitByName(HitBy::Ground), "ground");
  EXPECT_STREQ(HitByName(HitBy::Shard), "shard");
  EXPECT_STREQ(HitByName(HitBy::Ultimate), "ultimate");
  Engine::Get().Reset();
}

TEST(HitKind, ContentNamesTheKindAndAnUnknownNameFailsTheLoad) {
  Engine::Get().Reset();
  auto t = Content::Parse(R"({"name": "S", "components": [{"type": "HitKind", "kind": "bumper"}]})", "ok.json");
  GameObject* go = Content::Instantiate(*t);
  ASSERT_NE(go->GetComponent<HitKind>(), nullptr);
  EXPECT_EQ(go->GetComponent<HitKind>()->kind, HitBy::Bumper);
  try {
    // Parse alone has to throw, before anything is instantiated. The message must name the file,
    // the object and the field, so that a content author can find the bad entry.
    Content::Parse(
        R"({"name": "S", "children": [{"name": "Blade", "components": [{"type": "HitKind", "kind": "sawblade"}]}]})",
        "bad.json");
    ADD_FAILURE() << "an unknown kind loaded";
  } catch (const ContentError& e) {
    std::string m = e.what();
    EXPECT_NE(m.find("bad.json"), std::string::npos) << m;
    EXPECT_NE(m.find("Blade"), std::string::npos) << m;
    EXPECT_NE(m.find("HitKind.kind"), std::string::npos) << m;
  }
  Engine::Get().Reset();
}

class PointsBy : public GameSceneTest<> {
 protected:
  void OnEvent(std::string_view type, const EventField* f, size_t n) override {
    if (type == "attempt_end") {
      for (size_t i = 0; i < n; ++i)
        if (f[i].key == "score") endScore = static_cast<int>(f[i].i);
      ended = true;
    }
    if (type != "points") return;
    // Stays empty when the event has no "by" field; the empty entry is still recorded, and the
    // test looks for it at the end.
    std::string by;
    int pts = 0;
    for (size_t i = 0; i < n; ++i) {
      if (f[i].key == "by") by = std::string(f[i].s);
      if (f[i].key == "points") pts = static_cast<int>(f[i].i);
    }
    order.push_back(by);
    sum += pts;
  }
  std::vector<std::string> order;
  // endScore starts at -1 so that an attempt ending without a score cannot match a sum of 0.
  int sum = 0, endScore = -1;
  bool ended = false;
};

TEST_F(PointsBy, TheStrikeScoresAsThePusherAndTheLandingAsTheGround) {
  pcm->PowerTest(1.0f);
  for (int i = 0; i < 60 * 60 && !ended; ++i) Frames(1);
  ASSERT_TRUE(ended);
  ASSERT_FALSE(order.empty());
  EXPECT_EQ(order.front(), "pusher");
  std::map<std::string, int> seen;
  for (auto& b : order) ++seen[b];
  // Indexing adds a zero entry when no ground event came, so the check fails with a plain 0.
  EXPECT_GT(seen["ground"], 0);
  for (auto& [b, n] : seen) EXPECT_NE(b, "") << "a points event without its by";
  EXPECT_EQ(sum, endScore);
}

}  // namespace
