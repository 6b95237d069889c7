// The saved game under faults met while opening it and while playing: an open that cannot read a
// file refuses and changes nothing; two copies on one save directory take both stores or none; a
// full disk loses no write.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "StoreFixture.h"
#include "engine/store/Store.h"

using engine::Store;
using namespace storetest;

namespace {

// By convention the nobody account on Linux; used as user and as group id.
constexpr uid_t kNobody = 65534;

// Puts known values in both stores for OpenAllAndReport to look for, then closes them so that a
// child or a second copy can open the save.
void MakeSave(const fs::path& dir) {
  ASSERT_TRUE(Store::OpenAll(dir));
  Store::Main().SetInt("COIN", 99);
  Store::Main().SetString("PlayerNickname", "zebraquokka");
  Store::Plain().SetInt("check", 1);
  Store::CloseAll();
}

// What a child that opened the save reports.
enum : int { kOpenedWithData = 0, kOpenedWithoutData = 1, kRefused = 10 };  // kRefused + the OpenError

// Packs the outcome into one int, because a child process can hand back little more than its exit
// status. Refusals start at 10, clear of the two opened results: an OpenError with the value 2
// would come back as 12.
int OpenAllAndReport(const fs::path& dir) {
  if (!Store::OpenAll(dir)) return kRefused + static_cast<int>(Store::LastOpenFailure().error);
  // The default of -1 matches neither expected value, so a missing key counts as lost data.
  const bool data = Store::Main().GetInt("COIN", -1) == 99 && Store::Plain().GetInt("check", -1) == 1;
  Store::CloseAll();
  return data ? kOpenedWithData : kOpenedWithoutData;
}

constexpr int kRefusedCannotOpen = kRefused + static_cast<int>(Store::OpenError::CannotOpen);

// The tests run as root in CI, which file modes do not stop: the save then belongs to an
// ordinary user and the child opens it as that user.
void GiveToOrdinaryUser(const fs::path& dir) {
  if (::geteuid() != 0) return;
  // The iterator below does not yield the directory itself, so it is handed over separately.
  // lchown changes a symbolic link itself and not its target.
  ASSERT_EQ(::lchown(dir.c_str(), kNobody, kNobody), 0);
  for (const auto& e : fs::recursive_directory_iterator(dir))
    ASSERT_EQ(::lchown(e.path().c_str(), kNobody, kNobody), 0);
}

bool BecomeOrdinaryUser() {
  if (::geteuid() != 0) return true;
  // The user id goes last: once it is given up, the process may no longer change its groups.
  return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

// One way to make an open fail. The fault is a plain function pointer, so the lambdas in the table
// cannot capture anything.
struct Refusal {
  const char* name;
  void (*fault)(const fs::path& dir);
};

void Unreadable(const fs::path& p) { fs::permissions(p, fs::perms::none); }

const Refusal kRefusals[] = {
    {"database unreadable", [](const fs::path& d) { Unreadable(d / Store::kObscuredFile); }},
    {"plain database unreadable", [](const fs::path& d) { Unreadable(d / Store::kPlainFile); }},
    {"key file unreadable", [](const fs::path& d) { Unreadable(d / Store::kKeyFile); }},
    {"redo log unreadable", [](const fs::path& d) { Unreadable(d / (std::string(Store::kObscuredFile) + ".redo")); }},
    {"save directory read-only",
     [](const fs::path& d) { fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec); }},
};

}  // namespace

TEST(StoreOpenFaults, AnOpenThatCannotReadRefusesAndChangesNothing) {
  LogCapture log;
  for (const Refusal& c : kRefusals) {
    SCOPED_TRACE(c.name);
    TempDir d;
    MakeSave(d.path());
    GiveToOrdinaryUser(d.path());
    c.fault(d.path());
    // Taken after the fault, so that the fault itself does not count as a change.
    const auto before = Snapshot(d.path());
    // Runs in a child because giving up root cannot be undone; 99 reports that the switch of user
    // failed.
    const int result = InChild([&] { return BecomeOrdinaryUser() ? OpenAllAndReport(d.path()) : 99; });
    EXPECT_EQ(result, kRefusedCannotOpen);
    EXPECT_EQ(Snapshot(d.path()), before);
    // Returns the write permission taken by the read-only case, without which an ordinary user
    // could not delete the files inside.
    fs::permissions(d.path(), fs::perms::owner_all);
  }
}

// Allows one more descriptor on each pass, so the open runs out at a different step each time. A
// pass must end either with the full data or with a refusal that left the files as they were.
TEST(StoreOpenFaults, TooFewFileDescriptorsNeverSetTheSaveAside) {
  LogCapture log;
  TempDir model;
  MakeSave(model.path());
  int refused = 0, opened = 0;
  for (int spare = 0; spare <= 16; ++spare) {
    SCOPED_TRACE("descriptors beyond the standard three: " + std::to_string(spare));
    TempDir d;
    fs::copy(model.path(), d.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const auto before = Snapshot(d.path());
    const int result = InChild([&] {
      // Descriptors inherited from the test process would use up the allowance and blur the count.
      for (int fd = 3; fd < 1024; ++fd) ::close(fd);
      struct rlimit lim {};
      ::getrlimit(RLIMIT_NOFILE, &lim);
      // The limit is one above the highest descriptor number allowed: with 4 to spare it is 7,
      // which leaves 3 to 6 free. Lowering the soft limit needs no privileges.
      lim.rlim_cur = static_cast<rlim_t>(3 + spare);
      if (::setrlimit(RLIMIT_NOFILE, &lim) != 0) return 99;
      return OpenAllAndReport(d.path());
    });
    // A save that opened without its data does not pass here; it falls through and fails the check
    // for a refusal.
    if (result == kOpenedWithData) {
      ++opened;
      continue;
    }
    ++refused;
    EXPECT_EQ(result, kRefusedCannotOpen);
    EXPECT_EQ(Snapshot(d.path()), before);
  }
  // Both outcomes must occur, otherwise the range of limits would not have reached the point where
  // opening starts to work.
  EXPECT_GT(refused, 0);
  EXPECT_GT(opened, 0) << "16 spare descriptors should be enough";
}

TEST(StoreOpenFaults, TwoCopiesOnOneSaveDirTakeBothStoresOrNone) {
  LogCapture log;
  TempDir d;
  MakeSave(d.path());
  // Holding each store in turn also covers the case where one of the two is free: OpenAll must not
  // keep it when the other is taken.
  for (Store::Kind held : {Store::Kind::Obscured, Store::Kind::Plain}) {
    SCOPED_TRACE(held == Store::Kind::Obscured ? "the other copy holds the store"
                                               : "the other copy holds the plain store");
    {
      // This holder lives in the same process, so the hold must also work between two Store
      // objects of one process. The inner block ends it before OpenAll is tried again.
      Store other(held);
      ASSERT_TRUE(other.Open(d.path()));
      EXPECT_FALSE(Store::OpenAll(d.path()));
      EXPECT_EQ(Store::LastOpenFailure().error, Store::OpenError::InUse);
      EXPECT_FALSE(Store::Main().IsOpen());
      EXPECT_FALSE(Store::Plain().IsOpen());
    }
    ASSERT_TRUE(Store::OpenAll(d.path())) << "nothing is held once the other copy has gone";
    EXPECT_EQ(Store::Main().GetInt("COIN"), 99);
    Store::CloseAll();
  }
  // Two copies started together: one of them gets the save every time (it keeps it a moment, so
  // the other cannot simply open after it).
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t pids[2];
    for (pid_t& pid : pids) {
      pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        // A read on the pipe reports its end only when every copy of the write end is closed, so a
        // child that kept its own would wait for ever.
        close(go[1]);
        char c;
        if (read(go[0], &c, 1) != 0) _exit(99);  // both start when the parent closes its end
        if (Store::OpenAll(d.path())) {
          usleep(100 * 1000);
          Store::CloseAll();
          _exit(0);
        }
        // Exit codes: 0 got the save, 1 found it in use, 2 was refused for another reason. _exit
        // skips the exit handlers the child inherited from the test program.
        _exit(Store::LastOpenFailure().error == Store::OpenError::InUse ? 1 : 2);
      }
    }
    close(go[0]);
    close(go[1]);
    int results[2];
    for (int i = 0; i < 2; ++i) {
      int status = 0;
      waitpid(pids[i], &status, 0);
      results[i] = WIFEXITED(status) ? WEXITSTATUS(status) : 100;
    }
    EXPECT_TRUE((results[0] == 0 && results[1] == 1) || (results[0] == 1 && results[1] == 0))
        << results[0] << " " << results[1];
  }
}

namespace {

// A small file system of its own (tmpfs with a size limit), mounted over a temporary folder in a
// mount namespace of this process alone. Needs root or unprivileged user namespaces.
class SmallDisk {
 public:
  // Tries a mount namespace directly, which works for root, and otherwise makes a user namespace
  // along with it. A failure does not throw: it leaves mounted() false and the reason in why(),
  // and the test is skipped.
  explicit SmallDisk(const char* size) {
    if (::unshare(CLONE_NEWNS) != 0) {
      // Read beforehand, because inside a new user namespace the ids show as the overflow id until
      // the maps are written.
      const uid_t uid = ::geteuid();
      const gid_t gid = ::getegid();
      if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        _why = std::string("no mount namespace: ") + std::strerror(errno);
        return;
      }
      // The kernel accepts a gid map from an unprivileged process only after setgroups has been
      // denied. Each map line holds the inside id, the outside id and a count, so "1000 1000 1"
      // keeps user 1000 as it is.
      WriteFile("/proc/self/setgroups", "deny");
      WriteFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1");
      WriteFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
    }
    // Marks the inherited mounts private first, so that the tmpfs does not spread to other
    // namespaces.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", _dir.path().c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) != 0) {
      _why = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
      return;
    }
    _mounted = true;
  }
  ~SmallDisk() {
    // A lazy unmount succeeds even if a file is still open. This body runs before _dir is
    // destroyed, so the folder is no longer a mount point by then.
    if (_mounted) ::umount2(_dir.path().c_str(), MNT_DETACH);
  }
  bool mounted() const { return _mounted; }
  const std::string& why() const { return _why; }
  fs::path save() const { return _dir.path() / "save"; }

  // Fills what room is left with a file; Free takes it away again.
  void Fill() {
    const fs::path filler = _dir.path() / "filler";
    int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    // Whole blocks first; the single bytes further down then use up any room too small for a
    // block.
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    // Checked straight after the failed write, before another call can change errno.
    EXPECT_EQ(errno, ENOSPC);
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
  }
  void Free() { fs::remove(_dir.path() / "filler"); }

 private:
  TempDir _dir;
  bool _mounted = false;
  std::string _why;
};

}  // namespace

TEST(StoreWriteFaults, AFullDiskKeepsEveryWriteAndSavesItOnceThereIsRoom) {
  LogCapture log;
  SmallDisk disk("1m");
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  const std::string text(300, 't');
  {
    Store s(Store::Kind::Obscured);
    ASSERT_TRUE(s.Open(disk.save()));
    s.SetInt("COIN", 1);
    // Brings the first value to disk, so the store is known to be saving before the disk fills up.
    s.Sync();
    EXPECT_EQ(s.saveState(), Store::SaveState::Saving);

    disk.Fill();
    // Play goes on: coins, levels and names written while nothing can be written.
    for (int i = 2; i <= 200; ++i) {
      s.SetInt("COIN", i);
      s.SetString("name" + std::to_string(i % 20), text + std::to_string(i));
      ASSERT_EQ(s.GetInt("COIN"), i) << "a write the disk cannot take is still what the game reads";
    }
    s.DeleteKey("name0");
    EXPECT_EQ(s.saveState(), Store::SaveState::CannotSave);
    // Writes taken in memory go on counting while those on disk fall behind; the two are equal
    // again once the retry has succeeded.
    EXPECT_LT(s.DurableCount(), s.WrittenCount());
    EXPECT_TRUE(log.Contains("No space left on device")) << (log.lines.empty() ? "" : log.lines.front());
    int told = 0;
    for (const auto& l : log.lines) told += l.find("progress cannot be saved") != std::string::npos;
    EXPECT_EQ(told, 1) << "the reason is logged once, not for every write";

    disk.Free();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Nothing is written to the store between Free and this wait, so it has to retry by itself.
    while (s.saveState() != Store::SaveState::Saving && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(s.saveState(), Store::SaveState::Saving) << "retried until written";
    EXPECT_EQ(s.DurableCount(), s.WrittenCount());
    // Left without a Sync: closing the store at the end of the block must be enough to keep it.
    s.SetInt("COIN", 201);
  }
  Store again(Store::Kind::Obscured);
  ASSERT_TRUE(again.Open(disk.save()));
  EXPECT_EQ(again.GetInt("COIN"), 201);
  // The last 20 writes hit each of the 20 names once, with its final text: 181 went to name1 and
  // 199 to name19. Number 200 went to name0, which was deleted afterwards.
  for (int i = 181; i <= 200; ++i) {
    if (i % 20 == 0) {
      EXPECT_FALSE(again.HasKey("name0"));
    } else {
      EXPECT_EQ(again.GetString("name" + std::to_string(i % 20)), text + std::to_string(i));
    }
  }
}
