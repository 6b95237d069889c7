// A very hard hit takes the head off, in play: full-power strikes in the real game scene on the
// hand-built test level (its tower, saw, bumpers and crates are left as each flight leaves them,
// so every flight is a new one). Within a few flights one hits hard enough; the tear silences
// the body, calls the fly callback, marks the body broken, and the reset builds a new ragdoll.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Content.h"
#include "engine/core/Events.h"
#include "game/flow/MapManager.h"
#include "game/flow/PlayerControlManager.h"
#include "game/ragdoll/CollisionControl.h"
#include "game/ragdoll/PlayerMovement.h"

#include "GameFixture.h"

using namespace engine;

namespace {

class HeadOff : public GameSceneTest<> {
 protected:
  void OnEvent(std::string_view type, const EventField* f, size_t n) override {
    for (size_t i = 0; i < n; ++i) {
      if (type == "joint_break" && f[i].key == "part") torn.push_back(static_cast<int>(f[i].i));
      if (type == "sound" && f[i].key == "name" && headGone) soundsAfter.emplace_back(f[i].s);
    }
  }
  std::vector<int> torn;
  std::vector<std::string> soundsAfter;
  bool headGone = false;
};

TEST_F(HeadOff, AVeryHardHitTakesTheHeadOffAndTheBodyIsRebuilt) {
  auto* mm = MapManager::Instance;
  ASSERT_NE(mm, nullptr);
  mm->DestroyMap();
  ASSERT_NE(Content::Instantiate(Content::Load("Maps/TestLevel")), nullptr);
  Frames(2);
  constexpr int kFlights = 16;
  int flight = 0, flown = 0;
  PlayerMovement* broken = nullptr;
  for (; flight < kFlights && !broken; ++flight) {
    PlayerMovement* pm = pcm->playerMovement;
    int cbFly = -1;
    pm->StartFlyMode([&](int id) { cbFly = id; });
    torn.clear();
    Vec3 start = pm->collisionControls[1]->transform().position();
    pcm->PowerTest(1.0f);
    for (int i = 0; i < 60 * 12; ++i) {
      Frames(1);
      if (!headGone && std::find(torn.begin(), torn.end(), 0) != torn.end()) {
        headGone = true;
        broken = pm;
        EXPECT_EQ(cbFly, 0) << "the fly callback hears of the head";
        EXPECT_TRUE(pm->bBreaked);
        for (bool m : pm->mouteSounds) EXPECT_TRUE(m) << "every part falls silent";
      }
    }
    if ((pm->collisionControls[1]->transform().position() - start).magnitude() > 10) ++flown;
    pm->StartFlyMode(nullptr);
    pcm->ResetScene();
    Frames(5);
  }
  EXPECT_EQ(flown, flight) << "every strike flew";
  ASSERT_NE(broken, nullptr) << "no head came off in " << kFlights << " full-power flights";
  for (auto& s : soundsAfter)
    EXPECT_TRUE(s.find("ouch") == std::string::npos && s.find("crack") == std::string::npos)
        << "the headless body cries out: " << s;
  EXPECT_NE(pcm->playerMovement, broken) << "the reset builds a new ragdoll";
  EXPECT_FALSE(pcm->playerMovement->bBreaked);
}

}  // namespace
