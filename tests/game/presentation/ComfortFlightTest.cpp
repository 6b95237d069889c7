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
#include "game/hazards/EffectTnt.h"
#include "game/weapons/Gun.h"
#include "game/weapons/GunControl.h"
#include "game/weapons/TurretLook.h"
#include "engine/core/Content.h"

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

namespace {

// The turrets' and the pusher's muzzle flashes and the explosions' flashes draw on the body's
// budget: of six within a second (nothing else flashing), three show under reduced flashes and
// all six under full. The shots and blasts themselves go on either way.
enum class Flasher { Turret, PusherGun, Explosion };
struct FlashCase {
  Flasher what;
  FlashMode mode;
  int shown;
};

class FlashKinds : public GameSceneTest<::testing::TestWithParam<FlashCase>> {
 protected:
  void BeforeScene() override { ComfortSettings::SetFlashes(GetParam().mode); }
  void OnEvent(std::string_view type, const EventField*, size_t) override { shots += type == "shot"; }
  static bool AnyActive(const std::vector<Ref<GameObject>>& objects) {
    for (auto& o : objects)
      if (o && o->activeSelf()) return true;
    return false;
  }
  int shots = 0;
};

TEST_P(FlashKinds, SixInASecondShowAsTheSettingAllows) {
  const FlashCase& c = GetParam();
  constexpr int kTimes = 6, kApart = 9;  // frames: the six fall within 0.9 s
  int fired = 0, shown = 0;
  if (c.what == Flasher::Explosion) {
    EffectManager* em = EffectManager::Instance;
    ASSERT_TRUE(em && em->tnt1.size() >= 3 && em->tnt3.size() >= 3);
    for (int i = 0; i < kTimes; ++i) {
      // Small and large blasts by turns, each from a pool element of its own.
      EffectTnt* e = (i % 2 ? em->tnt3 : em->tnt1)[static_cast<size_t>(i / 2)].get();
      ASSERT_NE(e->flash.get(), nullptr);
      // Far from the body, so that no shard strikes it (a hit's flash would draw on the budget).
      em->Play1Tnt(i % 2 ? 3 : 1, {400.f + 6.f * static_cast<float>(i), 4, 0}, [&fired] { ++fired; });
      Frames(1);
      shown += e->flash->activeSelf();
      Frames(kApart - 1);
    }
  } else if (c.what == Flasher::Turret) {
    GameObject* turret = Content::Instantiate(Content::Load("Turrets/GunTurret"), nullptr, {0, -60, 0});
    auto* look = turret->GetComponentInChildren<TurretLook>();
    ASSERT_TRUE(look && look->gun && look->flash.size() == 2);
    Frames(1);
    for (int i = 0; i < kTimes; ++i) {
      look->gun->countShot -= 1;  // what the turret's shot does
      ++fired;
      Frames(1);
      shown += AnyActive(look->flash);
      Frames(kApart - 1);
    }
  } else {
    // Aimed at the body from far enough that no round reaches it within the test.
    GameObject* gun = Content::Instantiate(Content::Load("Gun/Pistol"), nullptr, {-2000, 3, 0});
    auto* gc = gun->GetComponent<GunControl>();
    ASSERT_TRUE(gc && gc->flashes.size() == 1);
    for (int i = 0; i < kTimes; ++i) {
      gc->Attack();
      Frames(1);
      shown += AnyActive(gc->flashes);
      Frames(kApart - 1);
    }
    fired = shots;
  }
  EXPECT_EQ(fired, kTimes);
  EXPECT_EQ(shown, c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FlashKinds,
    ::testing::Values(FlashCase{Flasher::Turret, FlashMode::Reduced, 3}, FlashCase{Flasher::Turret, FlashMode::Full, 6},
                      FlashCase{Flasher::PusherGun, FlashMode::Reduced, 3}, FlashCase{Flasher::PusherGun, FlashMode::Full, 6},
                      FlashCase{Flasher::Explosion, FlashMode::Reduced, 3}, FlashCase{Flasher::Explosion, FlashMode::Full, 6}));

}  // namespace
