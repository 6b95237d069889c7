// Flight must not touch the heap: hits bring blood, dust, gears, joint bursts, wind streaks,
// sounds, points, slow motion and camera work, all from what was made at scene start. The frame
// loop's thread is counted.
#include <vector>

#include "AllocCounter.h"
#include "GameFixture.h"
#include "engine/core/Math.h"
#include "game/flow/LevelData.h"
#include "game/presentation/CameraControl.h"
#include "game/presentation/EffectManager.h"
#include "game/presentation/SlowMotionManager.h"
#include "game/presentation/SoundScript.h"
#include "game/scoring/ScoreManager.h"

using namespace engine;

namespace {
class FlightAllocations : public SoundRecordingTest {
 protected:
  // One flight: every body part hits a few times; then the rest and the reset.
  void Flight(const std::vector<Transform*>& parts, bool scorePoints) {
    auto* em = EffectManager::Instance;
    auto* ss = SoundScript::Instance;
    auto* cc = CameraControl::Instance;
    auto* sm = SlowMotionManager::Instance;
    auto* score = ScoreManager::Instance;
    cc->StartCamera();
    BadLogic::playing = true;
    for (int round = 0; round < 4; ++round) {
      for (size_t i = 0; i < parts.size(); ++i) {
        Transform* p = parts[i];
        p->Translate({0.5f, 0.2f, 0});
        Vec3 at = p->position();
        em->PlayBlood(at, p, {1, 0.5f, 0});
        em->PlayBloodSaw(at, p, {0, 1, 0});
        em->PlayBloodBreak(at, p, 180);
        em->PlayDust(at);
        em->PlayGear(at);
        em->PlayZoneEffect({at.x, at.y}, {at.x + 2, at.y}, 30);
        ss->_PlayClipOuch();
        ss->_PlayClipHitBody();
        ss->_PlayClipBoneBreak();
        ss->PlayClipBreakBone();
        ss->PlayKick();
        sm->_SlowOnHit();
        cc->UpdateSizeCamera(12.f * (float)i, 40);
        if (scorePoints) score->SetScore(3);
        (void)cc->BCheckTarget(at);
      }
      Frames(8);
    }
    Frames(120);  // effects end and return to their pools; the burst ends
    em->ResetPool();
    sm->ResetScene();
    cc->ResetCamera();
    BadLogic::playing = false;
    score->ResetScore();
  }
};
}  // namespace

TEST_F(FlightAllocations, SecondFlightAllocatesNothing) {
  if (!FB_COUNT_ALLOCATIONS) GTEST_SKIP() << "allocations are not counted under the sanitizers";
  Spawn("Managers/Presentation");
  std::vector<Transform*> parts;
  for (int i = 0; i < 14; ++i) {
    auto* g = GameObject::Create("Part" + std::to_string(i));
    g->transform.SetPosition({(float)i, 2, 0});
    parts.push_back(&g->transform);
  }
  CameraControl::Instance->AddTarget(parts[1]);
  Frames(2);
  Flight(parts, true);  // first use of every pooled effect and clip; sets the best score

  sounds.clear();
  sounds.reserve(4096);  // the test's own record of the sounds
  alloccount::Scope counting;  // the frame loop's thread only
  long before = alloccount::Total();
  // The same points again: the best score is not beaten, so nothing is stored (a stored write
  // is the store's business).
  Flight(parts, true);
  EXPECT_EQ(alloccount::Total() - before, 0);
  EXPECT_GT(sounds.size(), 50u);
}
