// Writes reuse the store's buffers and the entries of writes already applied. These tests check
// that a reused entry never carries an old key or value into a new write, that such writes stay
// durable across a killed process, and that writing known keys in steady play does not allocate
// on the writing thread.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "AllocCounter.h"
#include "StoreFixture.h"
#include "engine/store/Store.h"

using engine::Store;
using namespace storetest;

namespace {

const std::string kLong = "a-key-name-well-past-the-short-string-size";

// Child: writes, lets the syncer apply them (their entries become spare), then writes other keys,
// shorter and longer ones, a changed type and a rewrite of an applied key, all of which take the
// spare entries. Reports after the last write returned and waits to be killed.
[[noreturn]] void Writer(const fs::path& dir, Store::Kind kind, int fd) {
  engine::Log::SetQuiet(true);
  Store s(kind);
  if (!s.Open(dir)) _exit(3);
  s.SetInt("a", 1);
  s.SetInt(kLong, 2);
  s.SetString("text", std::string(200, 'x'));
  s.Sync();
  s.SetInt("b", 10);                    // takes an entry whose key was another, same length
  s.SetString(kLong + "-2", "second");  // a longer key than any spare entry had
  s.SetInt("text", 30);                 // was text: the type changes
  s.SetInt("a", 11);                    // an applied key written again
  s.SetString("c", "");
  char done = 1;
  if (write(fd, &done, 1) != 1) _exit(4);
  for (;;) pause();
}

class StoreReuse : public ::testing::TestWithParam<Store::Kind> {
 protected:
  TempDir dir;
  LogCapture log;
};

TEST_P(StoreReuse, ReusedEntriesKeepEveryValueThroughAKill) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    Writer(dir.path(), GetParam(), fds[1]);
  }
  close(fds[1]);
  char done = 0;
  ASSERT_EQ(read(fds[0], &done, 1), 1) << "the writer did not finish";
  close(fds[0]);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));

  Store s(GetParam());
  ASSERT_TRUE(s.Open(dir.path()));
  EXPECT_EQ(s.GetInt("a", -1), 11);
  EXPECT_EQ(s.GetInt(kLong, -1), 2);
  EXPECT_EQ(s.GetInt("b", -1), 10);
  EXPECT_EQ(s.GetString(kLong + "-2"), "second");
  EXPECT_EQ(s.GetInt("text", -1), 30);
  EXPECT_EQ(s.GetString("text", "gone"), "gone");
  EXPECT_TRUE(s.HasKey("c"));
  EXPECT_EQ(s.Dump().size(), 6u);
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST_P(StoreReuse, SteadyWritesOfKnownKeysDoNotAllocate) {
  Store s(GetParam());
  ASSERT_TRUE(s.Open(dir.path()));
  const std::string keys[] = {"1BESTSCORE", "COIN", kLong};
  // Two rounds bring the buffers and spare entries to size; the third is counted, once with the
  // writes still pending and once after the syncer applied them.
  for (int round = 0; round < 4; ++round) {
    if (round >= 2) alloccount::Count(true);  // this thread: the syncer is left out
    for (int i = 0; i < 50; ++i) {
      for (const auto& k : keys) s.SetInt(k, round * 1000 + i);
      s.SetFloat("f", float(i));
      EXPECT_EQ(s.GetInt(kLong, -1), round * 1000 + i);
    }
    alloccount::Count(false);
    if (round != 2) s.Sync();
  }
  EXPECT_EQ(alloccount::Total(), 0);
  s.Sync();
  EXPECT_EQ(s.DurableCount(), s.WrittenCount());
  // The keys were only ever read while their writes were pending; now they come from SQLite.
  alloccount::Count(true);
  for (const auto& k : keys) EXPECT_EQ(s.GetInt(k, -1), 3049);
  alloccount::Count(false);
  EXPECT_EQ(alloccount::Total(), 0);
  s.Close();
  ASSERT_TRUE(s.Open(dir.path()));
  for (const auto& k : keys) EXPECT_EQ(s.GetInt(k, -1), 3049);
  EXPECT_EQ(s.GetFloat("f", -1), 49.f);
}

INSTANTIATE_TEST_SUITE_P(BothStores, StoreReuse, ::testing::Values(Store::Kind::Obscured, Store::Kind::Plain),
                         [](const auto& info) { return info.param == Store::Kind::Obscured ? "Obscured" : "Plain"; });

}  // namespace
