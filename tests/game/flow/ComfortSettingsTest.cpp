// The comfort settings: stored at once and read back after a restart, a stored value the game
// does not know read as the default, the reduced setting's limit on hit flashes, and the bar's
// speed in the game scene and in the run code.
#include <string>
#include <vector>

#include "GameFixture.h"
#include "engine/store/Store.h"
#include "game/flow/ComfortSettings.h"
#include "game/flow/NewBar.h"
#include "game/flow/RunCode.h"
#include "game/flow/RunRecorder.h"
#include "game/flow/TaskUtil.h"

using namespace engine;

namespace {

class Comfort : public GameTest {
 protected:
  Comfort() { captureLog = true; }
  void OnEvent(std::string_view type, const EventField* f, size_t n) override {
    if (type != "setting") return;
    std::string name, value;
    for (size_t i = 0; i < n; ++i) {
      if (f[i].key == "name") name = f[i].s;
      if (f[i].key == "value") value = f[i].s;
    }
    sent.push_back(name + "=" + value);
  }
  // A new start of the game: the stores reopen and nothing is remembered in memory.
  void RestartGame() {
    Restart();
    ComfortSettings::Forget();
  }
  std::vector<std::string> sent;
};

TEST_F(Comfort, EveryValueSurvivesARestartAndIsSentOnce) {
  for (int w = 0; w < ComfortSettings::kCount; ++w) {
    auto which = static_cast<ComfortSettings::Which>(w);
    const auto& s = ComfortSettings::info(which);
    EXPECT_EQ(ComfortSettings::Get(which), s.def) << s.name << " on a fresh install";
    for (int v = 0; v < s.count; ++v) {
      sent.clear();
      ComfortSettings::Set(which, v);
      RestartGame();
      EXPECT_EQ(ComfortSettings::Get(which), v) << s.name << " = " << s.values[v];
      EXPECT_EQ(TaskUtil::GetString(s.key), s.values[v]);
      EXPECT_EQ(sent, std::vector<std::string>{std::string(s.name) + "=" + std::string(s.values[v])});
    }
  }
  // Out of range: nothing stored, nothing sent.
  sent.clear();
  ComfortSettings::Set(ComfortSettings::kBlood, 3);
  ComfortSettings::Set(ComfortSettings::kBlood, -1);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(ComfortSettings::blood(), BloodMode::Full);
}

TEST_F(Comfort, DamagedStoredValueReadsAsTheDefault) {
  struct Case {
    const char* stored;  // nullptr: an integer under the key
    bool warns;
  } cases[] = {{"purple", true}, {"OFF", true}, {"off ", true}, {"", false}, {nullptr, false}};
  for (auto& c : cases) {
    for (int w = 0; w < ComfortSettings::kCount; ++w) {
      auto which = static_cast<ComfortSettings::Which>(w);
      const auto& s = ComfortSettings::info(which);
      // A non-default value first, so that reading the default is not a leftover.
      ComfortSettings::Set(which, (s.def + 1) % s.count);
      if (c.stored)
        Store::Main().SetString(s.key, c.stored);
      else
        Store::Main().SetInt(s.key, 1);
      log.clear();
      RestartGame();
      EXPECT_EQ(ComfortSettings::Get(which), s.def) << s.name << " stored as " << (c.stored ? c.stored : "an integer");
      EXPECT_EQ(log.size(), c.warns ? 1u : 0u) << s.name;
    }
  }
}

TEST_F(Comfort, ReducedFlashesStartAtMostThreeTimesInAnySecond) {
  struct Case {
    FlashMode mode;
    int callsPerFrame;
  } cases[] = {{FlashMode::Reduced, 1}, {FlashMode::Reduced, 4}, {FlashMode::Full, 1}};
  for (auto& c : cases) {
    ComfortSettings::SetFlashes(c.mode);
    std::vector<double> shown;  // real times of the frames in which a flash started
    for (int f = 0; f < 4 * 60; ++f) {
      Frames(1);
      bool any = false;
      for (int k = 0; k < c.callsPerFrame; ++k) {
        bool admitted = FlashLimiter::Admit();
        // Flashes of one frame are one flash: all of them show, or none.
        if (k > 0) {
          EXPECT_EQ(admitted, any);
        }
        any = any || admitted;
      }
      if (any) shown.push_back(Time::unscaledTime);
    }
    if (c.mode == FlashMode::Full) {
      EXPECT_EQ(shown.size(), 240u);
      continue;
    }
    int most = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
      int inSecond = 0;
      for (size_t j = i; j < shown.size() && shown[j] - shown[i] < 1.0; ++j) ++inSecond;
      most = std::max(most, inSecond);
    }
    EXPECT_EQ(most, FlashLimiter::kMaxPerSecond);
    EXPECT_GE(shown.size(), 11u) << "the limit lets flashes through again as each second passes";
  }
}

}  // namespace

namespace {

// The bar's speed in the real game scene: the slow setting swings the needle slower, and the
// attempt's run code says which speed the bar had.
class BarSpeedScene : public GameSceneTest<::testing::TestWithParam<BarSpeed>> {
 protected:
  void BeforeScene() override { ComfortSettings::SetBarSpeed(GetParam()); }
  // Frames of the real loop the needle takes from reaching an edge to reaching one four times more.
  int FramesForFourEdges() {
    int edges = -1;
    bool out = pcm->newBar->GetRatio() > 0.9f;
    int f = 0;
    for (int n = 0; n < 60 * 60 && edges < 4; ++n) {
      if (edges >= 0) ++f;
      Frames(1);
      bool now = pcm->newBar->GetRatio() > 0.9f;
      if (now && !out) ++edges;
      out = now;
    }
    return f;
  }
};

TEST_P(BarSpeedScene, TheBarSwingsAtItsSpeedAndTheRunCodeSaysWhich) {
  const bool slow = GetParam() == BarSpeed::Slow;
  ASSERT_TRUE(pcm->newBar->IsSwinging());
  EXPECT_EQ(pcm->barSlow(), slow);
  const int before = FramesForFourEdges();
  // A change while the bar swings takes effect on it.
  ComfortSettings::SetBarSpeed(slow ? BarSpeed::Normal : BarSpeed::Slow);
  pcm->SyncBarSpeed();
  EXPECT_EQ(pcm->barSlow(), !slow);
  const int after = FramesForFourEdges();
  const double normal = slow ? after : before, slowed = slow ? before : after;
  EXPECT_NEAR(normal / slowed, ComfortSettings::kSlowBarFactor, 0.05) << normal << " vs " << slowed << " frames";

  ComfortSettings::SetBarSpeed(GetParam());
  pcm->SyncBarSpeed();
  ASSERT_TRUE(pcm->Strike(1.0f));
  Frames(2);
  RunCodeDecoded d = DecodeRunCode(RunRecorder::Code(), RunReplay::Limits());
  ASSERT_TRUE(d.ok()) << d.message;
  EXPECT_EQ(d.code.slowBar, slow);
}

INSTANTIATE_TEST_SUITE_P(Speeds, BarSpeedScene, ::testing::Values(BarSpeed::Normal, BarSpeed::Slow));

}  // namespace
