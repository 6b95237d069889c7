// A writer process is killed with SIGKILL at random moments; every write that had returned must
// be there afterwards and the store must always open cleanly.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "StoreFixture.h"
#include "engine/store/Store.h"

using engine::Store;
using namespace storetest;

namespace {

std::string Key(int round, int i) { return "r" + std::to_string(round) + "/" + std::to_string(i); }
// Long enough that a round's writes pass the size at which the redo log starts over.
std::string Text(int i) { return std::string(300, 't') + std::to_string(i); }

// Child: writes round keys in sequence and reports each index after its write returned.
[[noreturn]] void Writer(const fs::path& dir, int round, int fd) {
  engine::Log::SetQuiet(true);
  Store s(Store::Kind::Obscured);
  if (!s.Open(dir)) _exit(3);
  for (int i = 0;; ++i) {
    if (i % 3 == 2) {
      s.SetString(Key(round, i), Text(i));
    } else {
      s.SetInt(Key(round, i), i);
    }
    s.SetInt("last", i);
    if (write(fd, &i, sizeof i) != sizeof i) _exit(4);
  }
}

bool Holds(Store& s, int round, int i) {
  if (i % 3 == 2) return s.GetString(Key(round, i)) == Text(i);
  return s.GetInt(Key(round, i), -1) == i;
}

}  // namespace

TEST(StoreCrash, KilledWriterLosesNoReturnedWrite) {
  TempDir dir;
  LogCapture log;
  const unsigned seed = std::random_device{}();
  std::mt19937 rng(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::vector<int> lastOf;  // last reported index per round
  const int rounds = 40;
  for (int round = 0; round < rounds; ++round) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      Writer(dir.path(), round, fds[1]);
    }
    close(fds[1]);
    // Some rounds are killed while the store is still opening, most in the middle of writing.
    const int delayUs = round % 8 == 0 ? int(rng() % 3000) : 3000 + int(rng() % 60000);
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer exited early with status " << status;
    int last = -1, v;
    while (read(fds[0], &v, sizeof v) == sizeof v) {
      ASSERT_EQ(v, last + 1);
      last = v;
    }
    close(fds[0]);
    lastOf.push_back(last);

    Store s(Store::Kind::Obscured);
    ASSERT_TRUE(s.Open(dir.path()));
    for (int i = 0; i <= last; ++i) ASSERT_TRUE(Holds(s, round, i)) << "round " << round << " write " << i;
    // "last" is written after the round's key, so it is at least the last reported index.
    if (last >= 0) {
      EXPECT_GE(s.GetInt("last", -1), last);
    }
    // Earlier rounds are untouched.
    if (round > 0) {
      const int r = int(rng() % round);
      for (int i = 0; i <= lastOf[r]; ++i) ASSERT_TRUE(Holds(s, r, i)) << "round " << r << " write " << i;
    }
  }
  EXPECT_TRUE(FilesStartingWith(dir.path(), "store.db.damaged").empty());
  EXPECT_TRUE(FilesStartingWith(dir.path(), "store.key.damaged").empty());
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();
  int total = 0;
  for (int l : lastOf) total += l + 1;
  EXPECT_GT(total, rounds * 10) << "the writer hardly got to write";
  RecordProperty("writes_checked", total);
}
