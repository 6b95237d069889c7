/*
 * Checks how Analytics becomes ready and what it records. A test writes analytics.json, starts the
 * dependency check, and moves the clock by frames until a worker thread calls back. Only after a
 * positive answer does LogEvent append a JSON line to analytics.log and an entry to events;
 * otherwise it returns false and leaves both alone.
 */
#include <atomic>
#include <sstream>
#include <thread>

#include "ServicesFixture.h"

using namespace engine;

namespace {
// Binary mode keeps line ends as written, so tests can compare exact bytes. A missing file reads
// as an empty string.
std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
}  // namespace

class AnalyticsTest : public ServicesTest {
 protected:
  Analytics& analytics = Analytics::Get();
  // What the game's driver keeps: an atomic flag written from the worker thread.
  std::atomic<bool> done{false};
  // Needed beside done, which stays false both when the service is unavailable and when no
  // callback came.
  std::atomic<int> calls{0};
  // Not atomic: the callback writes it before raising calls, so a test must see calls at 1 before
  // reading it.
  std::thread::id callbackThread;

  void StartCheck() {
    analytics.CheckDependencies([this](bool available) {
      callbackThread = std::this_thread::get_id();
      done.store(available);
      calls.fetch_add(1);
    });
  }
};

TEST_F(AnalyticsTest, ReadinessArrivesOnTheWorkerAtTheSameFrameThenEventsAreRecorded) {
  Write("analytics.json", R"({"available": true, "checkSeconds": 0.5})");
  EXPECT_FALSE(analytics.LogEvent("Playlevel0", "Count", 1));  // dropped: not ready
  StartCheck();
  Seconds(0.4);
  EXPECT_EQ(calls.load(), 0);
  EXPECT_FALSE(analytics.IsReady());
  Frames(1);  // the clock passes 0.5 s in this frame, and the callback has run when it ends
  ASSERT_EQ(calls.load(), 1);
  EXPECT_TRUE(done.load());
  EXPECT_NE(callbackThread, std::this_thread::get_id());
  EXPECT_TRUE(analytics.IsReady());

  EXPECT_TRUE(analytics.LogEvent("Playlevel3", "Count", 1));
  EXPECT_TRUE(analytics.LogEvent("UnlockskinVideoNinja \"Red\"", "Count", 1));
  EXPECT_FALSE(analytics.LogEvent("", "Count", 1));
  // Empty and 101-character names are refused even when ready, and the exact comparisons below
  // show that they leave no trace.
  EXPECT_FALSE(analytics.LogEvent(std::string(101, 'x'), "Count", 1));
  EXPECT_EQ(ReadFile(dir / "analytics.log"),
            "{\"event\":\"Playlevel3\",\"param\":\"Count\",\"value\":1}\n"
            "{\"event\":\"UnlockskinVideoNinja \\\"Red\\\"\",\"param\":\"Count\",\"value\":1}\n");
  // Quotes are escaped in the file only; events holds the name as given.
  EXPECT_EQ(events, (std::vector<std::string>{"analytics Playlevel3", "analytics UnlockskinVideoNinja \"Red\""}));
  Frames(10);
  EXPECT_EQ(calls.load(), 1);  // once
}

TEST_F(AnalyticsTest, UnavailableServiceDropsEverything) {
  Write("analytics.json", R"({"available": false, "checkSeconds": 0})");
  StartCheck();
  // Even with checkSeconds at 0 the test runs a frame before expecting the answer.
  Frames(1);
  ASSERT_EQ(calls.load(), 1);
  EXPECT_FALSE(done.load());
  EXPECT_FALSE(analytics.IsReady());
  EXPECT_FALSE(analytics.LogEvent("showadsinter", "Count", 1));
  // Dropped events do not even create the file.
  EXPECT_FALSE(std::filesystem::exists(dir / "analytics.log"));
  EXPECT_TRUE(events.empty());
}

TEST_F(AnalyticsTest, BadSettingsWarnAndAStoppedCheckNeverCallsBack) {
  Write("analytics.json", R"({"available": "yes"})");
  StartCheck();
  // The wrong type is reported during CheckDependencies, before any frame runs.
  ASSERT_FALSE(warnings.empty());
  EXPECT_NE(warnings.back().find("analytics.json"), std::string::npos);
  EXPECT_NE(warnings.back().find("available"), std::string::npos);
  Frames(1);
  analytics.Reset();  // before the default half second: the worker ends without a call
  // Keeps the clock moving so that a callback surviving Reset would show up in calls.
  Frames(20);
  EXPECT_EQ(calls.load(), 0);
  EXPECT_FALSE(analytics.IsReady());
}

TEST_F(AnalyticsTest, TheLogIsKeptToABoundedSize) {
  // 1 << 20 is 1048576, so the old log is 1048586 bytes, just over one mebibyte.
  Write("analytics.log", std::string((1 << 20) + 10, 'x'));
  Write("analytics.json", R"({"checkSeconds": 0})");
  StartCheck();
  Frames(1);
  ASSERT_TRUE(analytics.LogEvent("clickSkip_4", "Count", 1));
  // The old log is moved aside whole, with its size unchanged, and the new one holds just the
  // latest event.
  EXPECT_EQ(std::filesystem::file_size(dir / "analytics.log.1"), (1u << 20) + 10);
  EXPECT_EQ(ReadFile(dir / "analytics.log"), "{\"event\":\"clickSkip_4\",\"param\":\"Count\",\"value\":1}\n");
}
