// The next attempt on the same level, in the real game scene: every TNT block that went off is
// back and armed, the explosions are idle, and every meteor drop holds a fresh meteor again.
#include "GameFixture.h"
#include "engine/core/Object.h"
#include "game/flow/LevelData.h"
#include "game/flow/MapManager.h"
#include "game/flow/NewBar.h"
#include "game/hazards/EffectTnt.h"
#include "game/hazards/MeteorDrop.h"
#include "game/hazards/TNTScript.h"
#include "game/presentation/EffectManager.h"
#include "game/weapons/BulletContainer.h"
#include "game/weapons/Pools.h"

using namespace engine;

namespace {

class NextAttempt : public GameSceneTest<::testing::TestWithParam<int>> {
 protected:
  void BeforeScene() override {
    LevelData::SetCurLevel(GetParam());
    LevelData::SetMaxLevelUnlocked(GetParam());
  }
  void OnEvent(std::string_view type, const EventField*, size_t) override {
    if (type == "attempt_end") ended = true;
    if (type == "explosion") ++explosions;
  }
  void Attempt() {
    ended = false;
    // The player's full strike: a tap while the swinging bar stands at its top.
    for (int i = 0; i < 600; ++i) {
      auto* bar = pcm->newBar.get();
      if (bar && bar->IsSwinging() && bar->GetRatio() >= 0.95f) break;
      Frames(1);
    }
    pcm->OnFinishPress();
    for (int i = 0; i < 60 * 40 && !ended; ++i) Frames(1);
    ASSERT_TRUE(ended);
  }
  bool ended = false;
  int explosions = 0;
};

TEST_P(NextAttempt, StartsWithEveryBlockBackEveryExplosionIdleAndAFreshMeteor) {
  auto blocks = Object::FindObjectsOfType<TNTScript>(true);
  auto drops = Object::FindObjectsOfType<MeteorDrop>(true);
  ASSERT_FALSE(blocks.empty() && drops.empty()) << "level " << GetParam() << " has no explosives";
  std::vector<GameObject*> firstMeteors;
  for (auto* d : drops) firstMeteors.push_back(d->current());
  Attempt();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_GT(explosions, 0) << "nothing went off on level " << GetParam();
  Frames(30);
  std::vector<bool> fell;
  for (auto* d : drops) fell.push_back(d->dropped());
  // What the screen flow does after the result screen on the same level.
  pcm->ResetScene();
  MapManager::Instance->ResetMap();
  Frames(2);
  for (auto* b : blocks) {
    EXPECT_TRUE(b->gameObject()->activeSelf()) << b->name();
    EXPECT_FALSE(b->played()) << b->name();
  }
  auto* em = EffectManager::Instance;
  ASSERT_NE(em, nullptr);
  for (auto* pool : {&em->tnt1, &em->tnt3})
    for (auto& e : *pool) EXPECT_FALSE(e->busy());
  auto* bc = BulletContainer::Instance;
  ASSERT_NE(bc, nullptr);
  EXPECT_EQ(bc->poolTtnHit->activeCount(), 0);
  EXPECT_EQ(bc->totalGrown(), 0);
  for (size_t i = 0; i < drops.size(); ++i) {
    MeteorDrop* d = drops[i];
    ASSERT_NE(d->current(), nullptr) << d->name();
    EXPECT_FALSE(d->dropped()) << d->name();
    EXPECT_FALSE(d->current()->activeSelf()) << d->name() << " waits for the flight";
    if (fell[i]) {
      EXPECT_NE(d->current(), firstMeteors[i]) << d->name() << " made a fresh one";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, NextAttempt, ::testing::Values(21, 26, 29));

}  // namespace
