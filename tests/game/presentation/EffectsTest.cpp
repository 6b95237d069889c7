// Effect pools, their recycling and the manager's operations, on the real effect templates; and
// the one-template presentation bundle.
#include "GameFixture.h"
#include "engine/render/ParticleSystem.h"
#include "game/presentation/CameraControl.h"
#include "game/presentation/CreateObjectPooling.h"
#include "game/presentation/EffectManager.h"
#include "game/presentation/FireworkScript.h"
#include "game/presentation/ParBloodBreak.h"
#include "game/presentation/SlowMotionManager.h"
#include "game/presentation/SoundScript.h"
#include "game/presentation/ZoneEffect.h"
#include "game/scoring/ScoreManager.h"

using namespace engine;

namespace {
// Works on the real effects template. Tests ask the manager or a pool for effects, run frames
// until these end, and check what has become free again; root is kept so that a test can remove
// the manager.
class Effects : public SoundRecordingTest {
 protected:
  void SetUp() override {
    SoundRecordingTest::SetUp();
    root = Spawn("Managers/Effects");
    em = EffectManager::Instance;
    ASSERT_NE(em, nullptr);
  }
  GameObject* Part(Vec3 p) {
    auto* g = GameObject::Create("Part");
    g->transform.SetPosition(p);
    return g;
  }
  GameObject* root = nullptr;
  EffectManager* em = nullptr;
};

// A streak counts as in flight while its object is active, so this also tells how many pool
// elements are taken.
int ActiveStreaks(EffectManager* em) {
  int n = 0;
  for (auto& z : em->zoneEffects) n += z->gameObject()->activeSelf() ? 1 : 0;
  return n;
}
}  // namespace

TEST_F(Effects, FullPoolDropsTheNewestRequest) {
  auto* go = GameObject::Create("Pool3");
  // Kept inactive while the component is added, so that the template name and size are set before
  // the pool fills itself on activation.
  go->SetActive(false);
  auto* pool = go->AddComponent<CreateObjectPooling>();
  pool->pref = "Effects/Dust";
  pool->maxnumOb = 3;
  go->SetActive(true);
  ASSERT_EQ(pool->objectsPool.size(), 3u);
  EXPECT_EQ(pool->objectsPool[2]->name, "Dust2");
  EXPECT_EQ(pool->objectsPool[0]->transform.parent(), &go->transform);
  EXPECT_EQ(pool->activeCount(), 0);
  GameObject* used[4];
  // Positions 0 to 3 tell the requests apart: the fourth gets null, and the second still stands at
  // x = 1, so its effect was not taken over for the fourth.
  for (int i = 0; i < 4; ++i) used[i] = pool->_ChooseEffect(Vec3((float)i, 0, 0));
  EXPECT_EQ(pool->activeCount(), 3);
  EXPECT_EQ(used[3], nullptr);
  EXPECT_EQ(used[1]->transform.position(), Vec3(1, 0, 0));

  // Once its particles end an effect goes back to the pool by itself.
  Frames(90);
  EXPECT_EQ(pool->activeCount(), 0);
  EXPECT_NE(pool->_ChooseEffect({}), nullptr);
}

TEST_F(Effects, BloodFollowsThePartTurnedAgainstTheHit) {
  GameObject* part = Part({2, 3, 0});
  // The part's own turn of 30 degrees separates world from local angles: 270 set as a local angle
  // would read 300 in world space.
  part->transform.SetEulerAngles({0, 0, 30});
  struct Case {
    Vec3 dir;
    float angle;
  } cases[] = {{{1, 0, 0}, 180}, {{0, 1, 0}, -90}, {{-1, 0, 0}, 0}, {{0, -1, 0}, 90}};
  // Same turn either way round: -180 and 180 are one rotation.
  for (auto& k : cases) EXPECT_NEAR(Mathf::DeltaAngle(EffectManager::BloodAngle(k.dir), k.angle), 0, 1e-4f);

  em->PlayBlood({2.5f, 3, 0}, &part->transform, {0, 1, 0});
  CreateObjectPooling* bloods = em->bloods.get();
  ASSERT_EQ(bloods->activeCount(), 1);
  GameObject* fx = nullptr;
  for (auto& r : bloods->objectsPool)
    if (r->activeSelf()) fx = r.get();
  EXPECT_EQ(fx->transform.parent(), &part->transform);
  EXPECT_NEAR(fx->transform.eulerAngles().z, 270, 1e-3f) << "-90 degrees in world space";
  // The effect was placed 0.5 beside the part, so moving the part by 1 along world x carries it
  // from 2.5 to 3.5.
  part->transform.Translate({1, 0, 0});
  EXPECT_NEAR(fx->transform.position().x, 3.5f, 1e-5f) << "moves with the part";

  // Joint bursts turn relative to the part.
  em->PlayBloodBreak({2, 3, 0}, &part->transform, 180);
  CreateObjectPooling* br = em->bloodsBreak.get();
  ASSERT_EQ(br->activeCount(), 1);
  for (auto& r : br->objectsPool)
    if (r->activeSelf()) {
      EXPECT_NEAR(r->transform.localEulerAngles().z, 180, 1e-3f);
    }

  // Left alone, the blood ends, lets go of the part and is free again.
  Frames(90);
  EXPECT_EQ(bloods->activeCount(), 0);
  // The effect must not stay a child, or destroying the part would later destroy a pool element
  // with it.
  EXPECT_EQ(fx->transform.parent(), nullptr);
  em->PlayBlood({2.5f, 3, 0}, &part->transform, {0, 1, 0});
  ASSERT_EQ(bloods->activeCount(), 1);

  // Reset: every effect free-standing and inactive.
  em->ResetPool();
  EXPECT_EQ(bloods->activeCount(), 0);
  EXPECT_EQ(br->activeCount(), 0);
  EXPECT_EQ(part->transform.childCount(), 0);

  // An effect that goes with a destroyed part is skipped from then on.
  for (int i = 0; i < (int)bloods->objectsPool.size(); ++i) em->PlayBlood({}, &part->transform, {1, 0, 0});
  // The reset above freed the pool, so the loop put every element under the part. Destruction
  // takes effect by the end of the frame, hence the frame before counting; the references then
  // read as null.
  Object::Destroy(part);
  Frames(1);
  int left = 0;
  for (auto& r : bloods->objectsPool) left += r ? 1 : 0;
  EXPECT_EQ(left, 0);
  em->PlayBlood({}, nullptr, {1, 0, 0});  // nothing to take; nothing breaks
  EXPECT_EQ(bloods->activeCount(), 0);
}

TEST_F(Effects, HitColourReachesEveryBloodKind) {
  Color skin = Color::FromHex(0x3fa7ff);
  em->InitColor(skin);
  for (auto* pool : {em->bloods.get(), em->bloodSaw.get(), em->bloodsBreak.get()})
    for (auto& r : pool->objectsPool) EXPECT_EQ(r->GetComponent<ParticleSystem>()->startColor, skin);
  ASSERT_FALSE(em->parBloodBreaks.empty());
  for (auto& b : em->parBloodBreaks) EXPECT_EQ(b->parBloodBreak->startColor, skin);
  // Dust is not blood and must keep its own colour.
  for (auto& r : em->dusts->objectsPool) EXPECT_NE(r->GetComponent<ParticleSystem>()->startColor, skin);
}

TEST_F(Effects, JointBurstRidesThePartUntilItEnds) {
  ASSERT_FALSE(em->parBloodBreaks.empty());
  ParBloodBreak* b = em->parBloodBreaks[0].get();
  // A joint burst goes back to whatever parent it started with, while pooled blood ends with none.
  Transform* home = b->transform().parent();
  GameObject* part = Part({5, 1, 0});
  b->Play(&part->transform);
  EXPECT_TRUE(b->bPlay);
  EXPECT_EQ(b->transform().parent(), &part->transform);
  EXPECT_EQ(b->transform().position(), Vec3(5, 1, 0));
  b->Play(nullptr);  // playing: ignored
  EXPECT_EQ(b->transform().parent(), &part->transform);
  Frames(90);
  EXPECT_FALSE(b->bPlay);
  EXPECT_EQ(b->transform().parent(), home) << "let go of the part";
  // A reset in mid-burst must do what the natural end does: clear the flag and take the burst off
  // the part.
  b->Play(&part->transform);
  em->ResetPool();
  EXPECT_FALSE(b->bPlay);
  EXPECT_FALSE(b->gameObject()->activeSelf());
  EXPECT_EQ(part->transform.childCount(), 0);
}

TEST_F(Effects, SteamPlaysOnceInTheLifeOfTheScene) {
  ParticleSystem* steam = em->parSteam.get();
  em->PlayerParSteam({4, 1, 0});
  EXPECT_TRUE(steam->isPlaying());
  EXPECT_EQ(steam->transform().position(), Vec3(4, 1, 0));
  em->ResetPool();
  // Ending the first play by hand means that steam seen playing below could only come from the
  // second call, which the reset must not have made possible.
  steam->Stop();
  steam->Clear();
  Frames(2);
  em->PlayerParSteam({9, 9, 0});
  EXPECT_FALSE(steam->isPlaying());
  EXPECT_EQ(steam->transform().position(), Vec3(4, 1, 0));
}

TEST_F(Effects, WindStreaksFlyThenFreeThemselves) {
  const int n = (int)em->zoneEffects.size();
  ASSERT_GE(n, 2);
  for (int i = 0; i < n + 1; ++i) em->PlayZoneEffect({0, 0}, {3, 0}, 30);
  EXPECT_EQ(ActiveStreaks(em), n) << "all in flight: the extra request shows nothing";
  ZoneEffect* z = em->zoneEffects[0].get();
  Frames(1);
  // One frame is shorter than the 0.1 s flight, so the streak must be strictly between start and
  // end.
  EXPECT_GT(z->transform().position().x, 0.f);
  EXPECT_LT(z->transform().position().x, 3.f);
  Frames(20);  // 3 units at 30 per second: 0.1 s
  EXPECT_EQ(ActiveStreaks(em), 0);
  EXPECT_FALSE(z->bPlay);
  em->PlayZoneEffect({0, 0}, {0, 5}, 30);
  EXPECT_EQ(ActiveStreaks(em), 1);
  em->ResetPool();
  EXPECT_EQ(ActiveStreaks(em), 0);
}

TEST_F(Effects, FireworkPlaysWithItsSound) {
  Spawn("Managers/Sound");
  FireworkScript* fw = FireworkScript::Instance;
  ASSERT_NE(fw, nullptr);
  fw->Play();
  EXPECT_TRUE(fw->fireWork->gameObject()->activeSelf());
  EXPECT_TRUE(fw->fireWork->isPlaying());
  // The whole list is compared, so spawning the sound template and starting the firework must make
  // exactly this one sound.
  EXPECT_EQ(sounds, std::vector<std::string>{"firework"});
  fw->ResetGO();
  EXPECT_FALSE(fw->fireWork->gameObject()->activeSelf());
}

TEST_F(Effects, PresentationBundleSetsEveryManager) {
  // The effects template from SetUp holds the Instance; it has to be gone at once, or the check
  // after the spawn could pass on the old manager.
  Object::DestroyImmediate(root);
  EXPECT_EQ(EffectManager::Instance, nullptr);
  Spawn("Managers/Presentation");
  EXPECT_NE(EffectManager::Instance, nullptr);
  EXPECT_NE(SoundScript::Instance, nullptr);
  EXPECT_NE(CameraControl::Instance, nullptr);
  EXPECT_NE(SlowMotionManager::Instance, nullptr);
  EXPECT_NE(ScoreManager::Instance, nullptr);
  EXPECT_NE(FireworkScript::Instance, nullptr);
  // A second bundle does not take over.
  auto* first = CameraControl::Instance;
  // Both bundles are alive from here on; the frames at the end run them together, with the first
  // still the one that Instance names.
  Spawn("Managers/Presentation");
  EXPECT_EQ(CameraControl::Instance, first);
  Frames(3);
}
