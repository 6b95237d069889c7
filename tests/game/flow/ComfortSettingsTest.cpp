// The comfort settings: stored at once and read back after a restart, a stored value the game
// does not know read as the default, and the reduced setting's limit on hit flashes.
#include <string>
#include <vector>

#include "GameFixture.h"
#include "engine/store/Store.h"
#include "game/flow/ComfortSettings.h"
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
