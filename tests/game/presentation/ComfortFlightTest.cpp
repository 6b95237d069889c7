// The comfort settings in a full-power flight of the real game scene: the blood setting picks
// which blood shows (none at all when off), and under reduced flashes the body's hit flashes
// start at most three times in any second, while the full setting flashes more often than that;
// the gauge shows the look the player chose.
#include <algorithm>
#include <vector>

#include "GameFixture.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "game/flow/ComfortSettings.h"
#include "game/flow/NewBar.h"
#include "game/presentation/CreateObjectPooling.h"
#include "game/presentation/EffectManager.h"

using namespace engine;

namespace {

struct Case {
  BloodMode blood;
  FlashMode flashes;
};

class ComfortFlight : public GameSceneTest<::testing::TestWithParam<Case>> {
 protected:
  void BeforeScene() override {
    ComfortSettings::SetBlood(GetParam().blood);
    ComfortSettings::SetFlashes(GetParam().flashes);
  }
  void OnEvent(std::string_view type, const EventField*, size_t) override {
    if (type == "attempt_end") ended = true;
    if (type == "points") ++points;
  }
  static int Particles(CreateObjectPooling* pool) {
    int n = 0;
    for (auto& r : pool->objectsPool)
      for (auto* ps : r->GetComponentsInChildren<ParticleSystem>(true)) n += ps->particleCount();
    return n;
  }
  bool ended = false;
  int points = 0;
};

TEST_P(ComfortFlight, BloodAndFlashesFollowTheSettings) {
  EffectManager* em = EffectManager::Instance;
  ASSERT_NE(em, nullptr);
  CreateObjectPooling* red[] = {em->bloods.get(), em->bloodSaw.get(), em->bloodsBreak.get()};
  CreateObjectPooling* cartoon = em->bloodsCartoon.get();
  ASSERT_NE(cartoon, nullptr);
  auto& parts = pcm->playerMovement->collisionControls;
  std::vector<bool> lit(parts.size(), false);
  std::vector<double> flashStarts;  // real times of the frames in which a part's flash began
  int redSeen = 0, cartoonSeen = 0;

  pcm->PowerTest(1.0f);
  for (int f = 0; f < 60 * 60 && !ended; ++f) {
    Frames(1);
    for (auto* p : red) redSeen += Particles(p);
    cartoonSeen += Particles(cartoon);
    bool started = false;
    for (size_t i = 0; i < parts.size(); ++i) {
      SpriteRenderer* s = parts[i]->sprStatus.get();
      bool now = s->gameObject()->activeInHierarchy() && s->color.a > 0;
      started = started || (now && !lit[i]);
      lit[i] = now;
    }
    if (started) flashStarts.push_back(Time::unscaledTime);
  }
  ASSERT_TRUE(ended) << "the attempt never ended";
  ASSERT_GT(points, 10) << "a full strike scores many hits";

  const Case& c = GetParam();
  EXPECT_EQ(redSeen > 0, c.blood == BloodMode::Full) << "red blood particles: " << redSeen;
  EXPECT_EQ(cartoonSeen > 0, c.blood == BloodMode::Cartoon) << "cartoon particles: " << cartoonSeen;

  int most = 0;
  for (size_t i = 0; i < flashStarts.size(); ++i) {
    int inSecond = 0;
    for (size_t j = i; j < flashStarts.size() && flashStarts[j] - flashStarts[i] < 1.0; ++j) ++inSecond;
    most = std::max(most, inSecond);
  }
  ASSERT_FALSE(flashStarts.empty());
  if (c.flashes == FlashMode::Reduced)
    EXPECT_LE(most, FlashLimiter::kMaxPerSecond);
  else
    EXPECT_GT(most, FlashLimiter::kMaxPerSecond) << "the full setting shows every hit's flash";
}

INSTANTIATE_TEST_SUITE_P(Settings, ComfortFlight,
                         ::testing::Values(Case{BloodMode::Off, FlashMode::Reduced}, Case{BloodMode::Cartoon, FlashMode::Full},
                                           Case{BloodMode::Full, FlashMode::Full}));

}  // namespace

namespace {

class ComfortScene : public GameSceneTest<> {};

TEST_F(ComfortScene, TheGaugeShowsTheChosenLookAndFollowsAChange) {
  Transform* bar = pcm->newBar->transform().parent();
  Transform* colourT = bar->Find("Gauge");
  Transform* shapesT = bar->Find("GaugeShapes");
  ASSERT_TRUE(colourT && shapesT);
  GameObject* colour = colourT->gameObject();
  GameObject* shapes = shapesT->gameObject();
  for (GaugeLook look : {GaugeLook::Colour, GaugeLook::Shapes, GaugeLook::Colour}) {
    ComfortSettings::SetGauge(look);
    Frames(1);
    EXPECT_EQ(colour->activeSelf(), look == GaugeLook::Colour);
    EXPECT_EQ(shapes->activeSelf(), look == GaugeLook::Shapes);
  }
}

}  // namespace
