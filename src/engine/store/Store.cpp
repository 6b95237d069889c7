// Persistent key-value store over SQLite.
//
// On-disk form
// ------------
// The obscured store is one SQLite table kv(id BLOB PRIMARY KEY, v BLOB) plus a one-row meta table
// holding a key check. Three sub-keys are derived (crypto_kdf) from a 32-byte per-install secret
// kept in `store.key` (created on first run with mode 0600, written to a temporary name and moved
// into place without replacing, so a crash or a second process never leaves a half key):
//   id = BLAKE2b-256 keyed with the id key, of the key name        (nothing to read in the index)
//   v  = nonce(24) || XChaCha20-Poly1305(tag | length | value | key name), additional data = id
// The key name travels inside the sealed record so that Dump() can list names. Because the id is
// the additional data, a record edited by hand or copied onto another row fails authentication
// and reads as the caller's default with a warning. The meta row is a keyed hash of a fixed text:
// a database written under another key file is recognised at open and kept aside.
// The plain store is kv(key TEXT PRIMARY KEY, type INTEGER, value) in its own file.
//
// Durability
// ----------
// A write must survive a killed process as soon as the setter returns, and a power loss within
// 250 ms, while costing the main thread well under a millisecond. fsync per write (WAL with
// synchronous=FULL) costs ~0.2 ms typical and 15 ms at the tail, so the work is split:
//   * The caller's connection runs WAL with synchronous=NORMAL and no auto-checkpoint. A commit
//     appends the frame to the -wal file with write(2) and returns: the bytes are in the kernel's
//     page cache, which outlives the process, so SIGKILL loses nothing that returned.
//   * A background syncer thread wakes on every write and fdatasync()s the -wal file (from its own
//     descriptor; fsync works on the inode), then publishes how many writes are now on disk.
//     Writes that land during one fdatasync are taken by the next, so the wait from a write to
//     the disk is one or two flushes (a few ms, far below the 100 ms budget). The directory is
//     synced once per open so the new files' names are durable too.
//   * The syncer also checkpoints the WAL into the database from its own connection
//     (synchronous=FULL: the WAL is synced before and the database after backfilling) every few
//     hundred writes, so the WAL is reused from its start and stays small. The caller's thread
//     never checkpoints and never waits for a flush.
//   * Sync() flushes on the calling thread and returns when everything returned is on disk;
//     Close() stops the syncer, syncs, and closes (SQLite's final checkpoint syncs the database).
//
// Damage
// ------
// At open, before anything is written to an existing file, the database is checked with
// PRAGMA quick_check and (obscured store) against the key check. A file that is not a database,
// is corrupt, or was written with another key file is renamed to `<file>.damaged-<UTC time>`
// (never replacing an existing name; its -wal goes with it) with a warning, and a fresh store
// starts on defaults. A damaged key file is kept aside the same way.
#include "engine/store/Store.h"

#include <fcntl.h>
#include <sodium.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>
#include <vector>

#include "engine/core/Log.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

enum Tag : uint8_t { kTagInt = 1, kTagFloat = 2, kTagText = 3 };

struct Value {
  uint8_t tag = 0;
  int32_t i = 0;
  float f = 0;
  std::string s;
};

constexpr size_t kKeyBytes = 32;
constexpr size_t kIdBytes = 32;
constexpr size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t kMacBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr char kKdfContext[crypto_kdf_CONTEXTBYTES + 1] = "fbstore1";
constexpr std::string_view kCheckText = "flingbody store key check 1";
// Writes between checkpoints of the WAL into the database.
constexpr uint64_t kCheckpointEvery = 256;

std::string Quote(std::string_view s) { return "'" + std::string(s) + "'"; }

std::string UtcStamp() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

bool FsyncDir(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Renames from -> to, failing with EEXIST instead of replacing an existing `to`.
bool RenameNoReplace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File system without the flag: a hard link fails on an existing name as well.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

// Moves `path` aside under a new unique name next to it; returns the new name.
std::optional<fs::path> MoveAside(const fs::path& path) {
  const std::string base = path.string() + ".damaged-" + UtcStamp();
  for (int n = 1; n < 1000; ++n) {
    fs::path candidate = n == 1 ? base : base + "-" + std::to_string(n);
    if (RenameNoReplace(path, candidate)) return candidate;
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

bool ReadAll(int fd, unsigned char* p, size_t n) {
  while (n > 0) {
    ssize_t r = ::read(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

bool WriteAll(int fd, const unsigned char* p, size_t n) {
  while (n > 0) {
    ssize_t r = ::write(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

void PutU32(std::vector<unsigned char>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
uint32_t GetU32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Plain record layout: tag(1) | payload length(4, LE) | payload | key name.
void EncodeRecord(std::vector<unsigned char>& out, std::string_view key, const Value& v) {
  out.clear();
  out.push_back(v.tag);
  if (v.tag == kTagText) {
    PutU32(out, static_cast<uint32_t>(v.s.size()));
    out.insert(out.end(), v.s.begin(), v.s.end());
  } else {
    PutU32(out, 4);
    uint32_t bits;
    if (v.tag == kTagInt) {
      bits = static_cast<uint32_t>(v.i);
    } else {
      std::memcpy(&bits, &v.f, 4);
    }
    PutU32(out, bits);
  }
  out.insert(out.end(), key.begin(), key.end());
}

bool DecodeRecord(const unsigned char* p, size_t n, Value& v, std::string& key) {
  if (n < 5) return false;
  v.tag = p[0];
  uint32_t len = GetU32(p + 1);
  if (len > n - 5) return false;
  const unsigned char* payload = p + 5;
  switch (v.tag) {
    case kTagInt:
    case kTagFloat: {
      if (len != 4) return false;
      uint32_t bits = GetU32(payload);
      if (v.tag == kTagInt) {
        v.i = static_cast<int32_t>(bits);
      } else {
        std::memcpy(&v.f, &bits, 4);
      }
      break;
    }
    case kTagText:
      v.s.assign(reinterpret_cast<const char*>(payload), len);
      break;
    default:
      return false;
  }
  key.assign(reinterpret_cast<const char*>(payload + len), n - 5 - len);
  return true;
}

nlohmann::json ToJson(const Value& v) {
  switch (v.tag) {
    case kTagInt: return v.i;
    case kTagFloat: return v.f;
    default: return v.s;
  }
}

enum class OpenResult { Ok, Damaged, Failed };

}  // namespace

struct Store::Impl {
  explicit Impl(Kind k) : kind(k) {}

  Kind kind;
  fs::path dir, dbPath;

  // The caller's connection and its statements, guarded by dbMutex.
  std::mutex dbMutex;
  sqlite3* db = nullptr;
  sqlite3_stmt* stGet = nullptr;
  sqlite3_stmt* stPut = nullptr;
  sqlite3_stmt* stDel = nullptr;
  sqlite3_stmt* stAll = nullptr;
  std::vector<unsigned char> plainBuf, sealBuf;
  std::set<std::string, std::less<>> warnedKeys;
  bool warnedNotOpen = false;

  // Sub-keys of the obscured store (never logged, wiped on close).
  unsigned char idKey[kKeyBytes]{};
  unsigned char sealKey[kKeyBytes]{};
  unsigned char checkKey[kKeyBytes]{};

  WriteListener listener;

  // Durability state.
  std::mutex wakeMutex;
  std::condition_variable wakeCv;
  bool stopping = false;
  std::atomic<uint64_t> written{0};
  std::atomic<uint64_t> durable{0};
  std::mutex syncMutex;  // serialises flushes and guards walFd / dirSynced
  int walFd = -1;
  bool dirSynced = false;
  bool syncErrorLogged = false;
  sqlite3* ckptDb = nullptr;  // the syncer's own connection (checkpoints only)
  uint64_t checkpointedAt = 0;
  std::thread syncer;

  ~Impl() { WipeKeys(); }

  void WipeKeys() {
    sodium_memzero(idKey, sizeof idKey);
    sodium_memzero(sealKey, sizeof sealKey);
    sodium_memzero(checkKey, sizeof checkKey);
  }

  std::string Name() const { return kind == Kind::Obscured ? "store" : "plain store"; }

  // ---- key file ----------------------------------------------------------------------------

  void DeriveKeys(const unsigned char master[kKeyBytes]) {
    crypto_kdf_derive_from_key(idKey, sizeof idKey, 1, kKdfContext, master);
    crypto_kdf_derive_from_key(sealKey, sizeof sealKey, 2, kKdfContext, master);
    crypto_kdf_derive_from_key(checkKey, sizeof checkKey, 3, kKdfContext, master);
  }

  bool LoadOrCreateKey() {
    const fs::path keyPath = dir / kKeyFile;
    unsigned char master[kKeyBytes];
    for (int attempt = 0; attempt < 4; ++attempt) {
      int fd = ::open(keyPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
      if (fd >= 0) {
        struct stat st {};
        bool good = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                    st.st_size == static_cast<off_t>(kKeyBytes) && ReadAll(fd, master, kKeyBytes);
        if (good && (st.st_mode & 077) != 0) {
          if (::fchmod(fd, 0600) == 0) {
            Log::Warning("store: key file " + Quote(keyPath.string()) +
                         " was readable by others; it is now owner-only");
          }
        }
        ::close(fd);
        if (good) {
          DeriveKeys(master);
          sodium_memzero(master, sizeof master);
          return true;
        }
        if (!KeepAside(keyPath, "the key file is damaged")) return false;
        continue;
      }
      if (errno == ELOOP) {  // a symbolic link in place of the key file
        if (!KeepAside(keyPath, "the key file is a symbolic link")) return false;
        continue;
      }
      if (errno != ENOENT) {
        Log::Error("store: cannot read key file " + Quote(keyPath.string()) + ": " +
                   std::strerror(errno));
        return false;
      }
      // First run: make a new secret under a temporary name, then move it into place without
      // replacing a key another process may have created meanwhile.
      randombytes_buf(master, sizeof master);
      char suffix[32];
      std::snprintf(suffix, sizeof suffix, ".new-%d-%08x", static_cast<int>(::getpid()),
                    randombytes_random());
      const fs::path tmp = keyPath.string() + suffix;
      int out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
      if (out < 0) {
        Log::Error("store: cannot create key file in " + Quote(dir.string()) + ": " +
                   std::strerror(errno));
        sodium_memzero(master, sizeof master);
        return false;
      }
      bool ok = WriteAll(out, master, sizeof master) && ::fsync(out) == 0;
      ::close(out);
      if (ok && RenameNoReplace(tmp, keyPath)) {
        FsyncDir(dir);
        DeriveKeys(master);
        sodium_memzero(master, sizeof master);
        return true;
      }
      int err = errno;
      ::unlink(tmp.c_str());
      sodium_memzero(master, sizeof master);
      if (ok && err == EEXIST) continue;  // someone else won the race: read theirs
      Log::Error("store: cannot create key file " + Quote(keyPath.string()) + ": " +
                 std::strerror(err));
      return false;
    }
    Log::Error("store: cannot set up key file " + Quote(keyPath.string()));
    return false;
  }

  bool KeepAside(const fs::path& path, std::string_view why) {
    auto kept = MoveAside(path);
    if (!kept) {
      Log::Error("store: " + std::string(why) + " (" + Quote(path.string()) +
                 ") and it could not be moved aside: " + std::strerror(errno));
      return false;
    }
    FsyncDir(dir);
    Log::Warning("store: " + std::string(why) + "; kept it as " + Quote(kept->string()) +
                 " and started afresh");
    return true;
  }

  // ---- database ----------------------------------------------------------------------------

  void Verifier(unsigned char out[32]) const {
    crypto_generichash(out, 32, reinterpret_cast<const unsigned char*>(kCheckText.data()),
                       kCheckText.size(), checkKey, sizeof checkKey);
  }

  bool Exec(sqlite3* c, const char* sql) {
    return sqlite3_exec(c, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  }

  static bool IsDamageCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT ||
           primary == SQLITE_CANTOPEN;
  }

  // Checks an existing file without writing to it. Sets `why` on damage.
  OpenResult CheckExisting(std::string& why) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    if (rc != SQLITE_ROW) {
      why = sqlite3_errmsg(db);
      sqlite3_finalize(st);
      return IsDamageCode(rc) ? OpenResult::Damaged : OpenResult::Failed;
    }
    std::string res = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    if (res != "ok") {
      why = "integrity check: " + res;
      return OpenResult::Damaged;
    }
    if (kind != Kind::Obscured) return OpenResult::Ok;

    auto tableExists = [&](const char* name) {
      sqlite3_stmt* q = nullptr;
      bool found = false;
      if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1", -1,
                             &q, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(q, 1, name, -1, SQLITE_STATIC);
        found = sqlite3_step(q) == SQLITE_ROW;
      }
      sqlite3_finalize(q);
      return found;
    };
    if (tableExists("meta")) {
      sqlite3_stmt* q = nullptr;
      bool match = false, present = false;
      if (sqlite3_prepare_v2(db, "SELECT v FROM meta WHERE k=1", -1, &q, nullptr) == SQLITE_OK &&
          sqlite3_step(q) == SQLITE_ROW) {
        present = true;
        unsigned char expect[32];
        Verifier(expect);
        match = sqlite3_column_bytes(q, 0) == 32 &&
                sodium_memcmp(sqlite3_column_blob(q, 0), expect, 32) == 0;
      }
      sqlite3_finalize(q);
      if (present && !match) {
        why = "it was written with another key file";
        return OpenResult::Damaged;
      }
      if (present) return OpenResult::Ok;
    }
    if (tableExists("kv")) {
      sqlite3_stmt* q = nullptr;
      bool rows = sqlite3_prepare_v2(db, "SELECT 1 FROM kv LIMIT 1", -1, &q, nullptr) == SQLITE_OK &&
                  sqlite3_step(q) == SQLITE_ROW;
      sqlite3_finalize(q);
      if (rows) {
        why = "it has records but no key check";
        return OpenResult::Damaged;
      }
    }
    return OpenResult::Ok;
  }

  OpenResult TryOpen(std::string& why) {
    int rc = sqlite3_open_v2(dbPath.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
      return IsDamageCode(rc) && fs::exists(dbPath) ? OpenResult::Damaged : OpenResult::Failed;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 2000);

    OpenResult check = CheckExisting(why);
    if (check != OpenResult::Ok) return check;

    // The file passed its checks: from here on it may be written.
    sqlite3_stmt* st = nullptr;
    std::string mode;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
      mode = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
    sqlite3_finalize(st);
    if (mode != "wal") {
      why = "cannot use write-ahead logging: " + std::string(sqlite3_errmsg(db));
      return OpenResult::Failed;
    }
    if (!Exec(db, "PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint=0;")) {
      why = sqlite3_errmsg(db);
      return OpenResult::Failed;
    }
    const char* schema =
        kind == Kind::Obscured
            ? "CREATE TABLE IF NOT EXISTS kv(id BLOB PRIMARY KEY, v BLOB NOT NULL) WITHOUT ROWID;"
              "CREATE TABLE IF NOT EXISTS meta(k INTEGER PRIMARY KEY, v BLOB NOT NULL);"
            : "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, type INTEGER NOT NULL, value) "
              "WITHOUT ROWID;";
    if (!Exec(db, schema)) {
      why = sqlite3_errmsg(db);
      return IsDamageCode(sqlite3_errcode(db)) ? OpenResult::Damaged : OpenResult::Failed;
    }
    if (kind == Kind::Obscured) {
      unsigned char check[32];
      Verifier(check);
      sqlite3_stmt* ins = nullptr;
      bool ok = sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO meta(k, v) VALUES(1, ?1)", -1, &ins,
                                   nullptr) == SQLITE_OK &&
                sqlite3_bind_blob(ins, 1, check, 32, SQLITE_TRANSIENT) == SQLITE_OK &&
                sqlite3_step(ins) == SQLITE_DONE;
      sqlite3_finalize(ins);
      if (!ok) {
        why = sqlite3_errmsg(db);
        return OpenResult::Failed;
      }
    }
    const bool obscured = kind == Kind::Obscured;
    auto prep = [&](const char* sql, sqlite3_stmt** out) {
      return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr) == SQLITE_OK;
    };
    bool ok = obscured ? prep("SELECT v FROM kv WHERE id=?1", &stGet) &&
                             prep("INSERT OR REPLACE INTO kv(id, v) VALUES(?1, ?2)", &stPut) &&
                             prep("DELETE FROM kv WHERE id=?1", &stDel) &&
                             prep("SELECT id, v FROM kv", &stAll)
                       : prep("SELECT type, value FROM kv WHERE key=?1", &stGet) &&
                             prep("INSERT OR REPLACE INTO kv(key, type, value) VALUES(?1, ?2, ?3)",
                                  &stPut) &&
                             prep("DELETE FROM kv WHERE key=?1", &stDel) &&
                             prep("SELECT key, type, value FROM kv", &stAll);
    if (!ok) {
      // A database of some other layout under our name.
      why = "unexpected layout: " + std::string(sqlite3_errmsg(db));
      return OpenResult::Damaged;
    }

    rc = sqlite3_open_v2(dbPath.c_str(), &ckptDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                         nullptr);
    if (rc != SQLITE_OK ||
        !Exec(ckptDb, "PRAGMA busy_timeout=2000; PRAGMA synchronous=FULL; PRAGMA wal_autocheckpoint=0;")) {
      why = ckptDb ? sqlite3_errmsg(ckptDb) : sqlite3_errstr(rc);
      return OpenResult::Failed;
    }
    return OpenResult::Ok;
  }

  void CloseDb() {
    for (sqlite3_stmt** st : {&stGet, &stPut, &stDel, &stAll}) {
      sqlite3_finalize(*st);
      *st = nullptr;
    }
    if (ckptDb) sqlite3_close_v2(ckptDb);
    ckptDb = nullptr;
    if (db) sqlite3_close_v2(db);
    db = nullptr;
  }

  bool OpenDatabase() {
    for (int attempt = 0; attempt < 2; ++attempt) {
      std::string why;
      OpenResult r = TryOpen(why);
      if (r == OpenResult::Ok) return true;
      CloseDb();
      if (r == OpenResult::Failed || attempt > 0) {
        Log::Error(Name() + ": cannot open " + Quote(dbPath.string()) + ": " + why);
        return false;
      }
      // Damaged: keep the file (and its log) under a new name, then start afresh.
      auto kept = MoveAside(dbPath);
      if (!kept) {
        Log::Error(Name() + ": " + Quote(dbPath.string()) + " is unreadable (" + why +
                   ") and could not be moved aside: " + std::strerror(errno));
        return false;
      }
      fs::path wal = dbPath.string() + "-wal";
      std::error_code ec;
      if (fs::exists(wal, ec) && !RenameNoReplace(wal, kept->string() + "-wal")) {
        MoveAside(wal);
      }
      fs::remove(dbPath.string() + "-shm", ec);
      FsyncDir(dir);
      Log::Warning(Name() + ": " + Quote(dbPath.string()) + " could not be read (" + why +
                   "); kept it as " + Quote(kept->string()) + " and started on defaults");
    }
    return false;
  }

  // ---- durability --------------------------------------------------------------------------

  bool EnsureWalFd() {
    const fs::path wal = dbPath.string() + "-wal";
    struct stat onDisk {};
    if (::stat(wal.c_str(), &onDisk) != 0) {
      // No log file (removed from outside): whatever was written is in the database itself.
      if (walFd >= 0) ::close(walFd);
      walFd = ::open(dbPath.c_str(), O_RDONLY | O_CLOEXEC);
      return walFd >= 0;
    }
    if (walFd >= 0) {
      struct stat held {};
      if (::fstat(walFd, &held) == 0 && held.st_ino == onDisk.st_ino && held.st_dev == onDisk.st_dev)
        return true;
      ::close(walFd);
    }
    walFd = ::open(wal.c_str(), O_RDONLY | O_CLOEXEC);
    return walFd >= 0;
  }

  // Flushes the log file (and once per open the directory). Caller holds syncMutex.
  bool FlushFiles() {
    if (!EnsureWalFd() || ::fdatasync(walFd) != 0) {
      if (!syncErrorLogged) {
        Log::Error(Name() + ": cannot flush " + Quote(dbPath.string()) + " to disk: " +
                   std::strerror(errno));
        syncErrorLogged = true;
      }
      return false;
    }
    if (!dirSynced) dirSynced = FsyncDir(dir);
    return true;
  }

  bool SyncNow() {
    std::lock_guard<std::mutex> lk(syncMutex);
    const uint64_t target = written.load(std::memory_order_acquire);
    if (target <= durable.load(std::memory_order_relaxed)) return true;
    if (!FlushFiles()) return false;
    durable.store(target, std::memory_order_release);
    return true;
  }

  void MaybeCheckpoint() {
    const uint64_t w = written.load(std::memory_order_relaxed);
    if (w - checkpointedAt < kCheckpointEvery) return;
    int rc = sqlite3_wal_checkpoint_v2(ckptDb, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (rc == SQLITE_OK) checkpointedAt = w;
  }

  void SyncerLoop() {
    std::unique_lock<std::mutex> lk(wakeMutex);
    for (;;) {
      wakeCv.wait(lk, [&] {
        return stopping || written.load(std::memory_order_relaxed) > durable.load(std::memory_order_relaxed);
      });
      if (stopping) return;
      lk.unlock();
      bool ok = SyncNow();
      if (ok) MaybeCheckpoint();
      lk.lock();
      if (!ok) wakeCv.wait_for(lk, std::chrono::milliseconds(100), [&] { return stopping; });
    }
  }

  void NoteWrite() {
    {
      std::lock_guard<std::mutex> lk(wakeMutex);
      written.fetch_add(1, std::memory_order_release);
    }
    wakeCv.notify_one();
  }

  void StartSyncer() {
    stopping = false;
    syncer = std::thread([this] { SyncerLoop(); });
  }

  void StopSyncer() {
    if (!syncer.joinable()) return;
    {
      std::lock_guard<std::mutex> lk(wakeMutex);
      stopping = true;
    }
    wakeCv.notify_one();
    syncer.join();
  }

  // ---- records -----------------------------------------------------------------------------

  void RowId(std::string_view key, unsigned char id[kIdBytes]) const {
    crypto_generichash(id, kIdBytes, reinterpret_cast<const unsigned char*>(key.data()), key.size(),
                       idKey, sizeof idKey);
  }

  // Opens a sealed record (nonce || ciphertext) with `id` as additional data.
  bool Unseal(const unsigned char* id, const void* blob, int bytes, Value& v, std::string& name) {
    if (bytes < static_cast<int>(kNonceBytes + kMacBytes)) return false;
    const auto* p = static_cast<const unsigned char*>(blob);
    plainBuf.resize(static_cast<size_t>(bytes) - kNonceBytes - kMacBytes);
    unsigned long long plainLen = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(plainBuf.data(), &plainLen, nullptr, p + kNonceBytes,
                                                   static_cast<unsigned long long>(bytes) - kNonceBytes,
                                                   id, kIdBytes, p, sealKey) != 0)
      return false;
    return DecodeRecord(plainBuf.data(), static_cast<size_t>(plainLen), v, name);
  }

  void WarnOnce(std::string_view key, const std::string& line) {
    if (warnedKeys.find(key) != warnedKeys.end()) return;
    warnedKeys.emplace(key);
    Log::Warning(line);
  }

  // Reads the record of `key`; nullopt when missing or when it fails its check.
  std::optional<Value> Read(std::string_view key) {
    std::lock_guard<std::mutex> lk(dbMutex);
    if (!db) return std::nullopt;
    std::optional<Value> result;
    unsigned char id[kIdBytes];
    if (kind == Kind::Obscured) {
      RowId(key, id);
      sqlite3_bind_blob(stGet, 1, id, kIdBytes, SQLITE_STATIC);
    } else {
      sqlite3_bind_text(stGet, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    }
    int rc = sqlite3_step(stGet);
    if (rc == SQLITE_ROW) {
      Value v;
      if (kind == Kind::Obscured) {
        std::string name;
        if (Unseal(id, sqlite3_column_blob(stGet, 0), sqlite3_column_bytes(stGet, 0), v, name) &&
            name == key) {
          result = std::move(v);
        } else {
          WarnOnce(key, Name() + ": the record of " + Quote(key) +
                            " failed its check (edited or damaged); reading the default");
        }
      } else {
        v.tag = static_cast<uint8_t>(sqlite3_column_int(stGet, 0));
        if (v.tag == kTagInt) {
          v.i = sqlite3_column_int(stGet, 1);
        } else if (v.tag == kTagFloat) {
          v.f = static_cast<float>(sqlite3_column_double(stGet, 1));
        } else if (v.tag == kTagText) {
          if (const unsigned char* t = sqlite3_column_text(stGet, 1))
            v.s.assign(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(stGet, 1)));
        }
        if (v.tag >= kTagInt && v.tag <= kTagText) result = std::move(v);
      }
    } else if (rc != SQLITE_DONE) {
      WarnOnce(key, Name() + ": cannot read " + Quote(key) + ": " + sqlite3_errmsg(db) +
                        "; reading the default");
    }
    sqlite3_reset(stGet);
    sqlite3_clear_bindings(stGet);
    return result;
  }

  bool Write(std::string_view key, const Value& v) {
    {
      std::lock_guard<std::mutex> lk(dbMutex);
      if (!db) {
        if (!warnedNotOpen) {
          Log::Error(Name() + " is not open; the write of " + Quote(key) + " was dropped");
          warnedNotOpen = true;
        }
        return false;
      }
      unsigned char id[kIdBytes];
      if (kind == Kind::Obscured) {
        RowId(key, id);
        EncodeRecord(plainBuf, key, v);
        sealBuf.resize(kNonceBytes + plainBuf.size() + kMacBytes);
        randombytes_buf(sealBuf.data(), kNonceBytes);
        unsigned long long sealedLen = 0;
        crypto_aead_xchacha20poly1305_ietf_encrypt(sealBuf.data() + kNonceBytes, &sealedLen, plainBuf.data(),
                                                   plainBuf.size(), id, kIdBytes, nullptr, sealBuf.data(),
                                                   sealKey);
        sodium_memzero(plainBuf.data(), plainBuf.size());
        sqlite3_bind_blob(stPut, 1, id, kIdBytes, SQLITE_STATIC);
        sqlite3_bind_blob(stPut, 2, sealBuf.data(), static_cast<int>(kNonceBytes + sealedLen), SQLITE_STATIC);
      } else {
        sqlite3_bind_text(stPut, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(stPut, 2, v.tag);
        if (v.tag == kTagInt) {
          sqlite3_bind_int(stPut, 3, v.i);
        } else if (v.tag == kTagFloat) {
          sqlite3_bind_double(stPut, 3, v.f);
        } else {
          sqlite3_bind_text(stPut, 3, v.s.data(), static_cast<int>(v.s.size()), SQLITE_STATIC);
        }
      }
      int rc = sqlite3_step(stPut);
      sqlite3_reset(stPut);
      sqlite3_clear_bindings(stPut);
      if (rc != SQLITE_DONE) {
        Log::Error(Name() + ": the write of " + Quote(key) + " failed: " + sqlite3_errstr(rc));
        return false;
      }
      if (auto it = warnedKeys.find(key); it != warnedKeys.end()) warnedKeys.erase(it);
    }
    NoteWrite();
    if (listener) listener(key);
    return true;
  }

  void Delete(std::string_view key) {
    {
      std::lock_guard<std::mutex> lk(dbMutex);
      if (!db) return;
      unsigned char id[kIdBytes];
      if (kind == Kind::Obscured) {
        RowId(key, id);
        sqlite3_bind_blob(stDel, 1, id, kIdBytes, SQLITE_STATIC);
      } else {
        sqlite3_bind_text(stDel, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      }
      int rc = sqlite3_step(stDel);
      bool changed = rc == SQLITE_DONE && sqlite3_changes(db) > 0;
      sqlite3_reset(stDel);
      sqlite3_clear_bindings(stDel);
      if (rc != SQLITE_DONE) {
        Log::Error(Name() + ": the deletion of " + Quote(key) + " failed: " + sqlite3_errstr(rc));
        return;
      }
      if (!changed) return;
    }
    NoteWrite();
    if (listener) listener(key);
  }

  nlohmann::json DumpAll() {
    nlohmann::json out = nlohmann::json::object();
    std::lock_guard<std::mutex> lk(dbMutex);
    if (!db) return out;
    int failed = 0;
    while (sqlite3_step(stAll) == SQLITE_ROW) {
      Value v;
      std::string name;
      if (kind == Kind::Obscured) {
        const void* id = sqlite3_column_blob(stAll, 0);
        if (sqlite3_column_bytes(stAll, 0) != static_cast<int>(kIdBytes) ||
            !Unseal(static_cast<const unsigned char*>(id), sqlite3_column_blob(stAll, 1),
                    sqlite3_column_bytes(stAll, 1), v, name)) {
          ++failed;
          continue;
        }
        unsigned char expect[kIdBytes];
        RowId(name, expect);
        if (sodium_memcmp(expect, id, kIdBytes) != 0) {
          ++failed;
          continue;
        }
      } else {
        if (const unsigned char* k = sqlite3_column_text(stAll, 0))
          name.assign(reinterpret_cast<const char*>(k), static_cast<size_t>(sqlite3_column_bytes(stAll, 0)));
        v.tag = static_cast<uint8_t>(sqlite3_column_int(stAll, 1));
        if (v.tag == kTagInt) {
          v.i = sqlite3_column_int(stAll, 2);
        } else if (v.tag == kTagFloat) {
          v.f = static_cast<float>(sqlite3_column_double(stAll, 2));
        } else if (v.tag == kTagText) {
          if (const unsigned char* t = sqlite3_column_text(stAll, 2))
            v.s.assign(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(stAll, 2)));
        } else {
          ++failed;
          continue;
        }
      }
      out[name] = ToJson(v);
    }
    sqlite3_reset(stAll);
    if (failed > 0) {
      Log::Warning(Name() + ": " + std::to_string(failed) +
                   " record(s) failed their check and are left out of the dump");
    }
    return out;
  }
};

// ---- Store --------------------------------------------------------------------------------

Store::Store(Kind kind) : _impl(std::make_unique<Impl>(kind)), _kind(kind) {}

Store::~Store() { Close(); }

Store& Store::Main() {
  // Never destroyed: the app closes it (CloseAll) while the rest of the engine is still up.
  static Store* s = new Store(Kind::Obscured);
  return *s;
}

Store& Store::Plain() {
  static Store* s = new Store(Kind::Plain);
  return *s;
}

bool Store::OpenAll(const fs::path& dir) {
  bool main = Main().Open(dir);
  bool plain = Plain().Open(dir);
  return main && plain;
}

void Store::CloseAll() {
  Main().Close();
  Plain().Close();
}

fs::path Store::DefaultSaveDir() {
  if (char* p = SDL_GetPrefPath("Flingbody", "flingbody")) {
    fs::path dir(p);
    SDL_free(p);
    return dir;
  }
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "flingbody";
  if (const char* home = std::getenv("HOME"); home && *home)
    return fs::path(home) / ".local" / "share" / "flingbody";
  return fs::current_path() / "flingbody-save";
}

bool Store::Open(const fs::path& dir) {
  Close();
  Impl& m = *_impl;
  if (sodium_init() < 0) {
    Log::Error("store: the crypto library could not start");
    return false;
  }
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!fs::is_directory(dir, ec)) {
    Log::Error(m.Name() + ": save directory " + Quote(dir.string()) + " cannot be used");
    return false;
  }
  std::lock_guard<std::mutex> lk(m.dbMutex);
  m.dir = dir;
  m.dbPath = dir / (_kind == Kind::Obscured ? kObscuredFile : kPlainFile);
  m.warnedKeys.clear();
  m.warnedNotOpen = false;
  m.syncErrorLogged = false;
  m.dirSynced = false;
  m.written = 0;
  m.durable = 0;
  m.checkpointedAt = 0;
  if (_kind == Kind::Obscured && !m.LoadOrCreateKey()) return false;
  if (!m.OpenDatabase()) {
    m.WipeKeys();
    return false;
  }
  // Make the (possibly new) files and the key check durable before the first write.
  {
    std::lock_guard<std::mutex> sk(m.syncMutex);
    m.FlushFiles();
  }
  m.StartSyncer();
  return true;
}

void Store::Close() {
  Impl& m = *_impl;
  if (!m.db) return;
  m.StopSyncer();
  m.SyncNow();
  std::lock_guard<std::mutex> lk(m.dbMutex);
  m.CloseDb();
  std::lock_guard<std::mutex> sk(m.syncMutex);
  if (m.walFd >= 0) ::close(m.walFd);
  m.walFd = -1;
  m.WipeKeys();
}

bool Store::IsOpen() const { return _impl->db != nullptr; }

fs::path Store::FilePath() const { return _impl->db ? _impl->dbPath : fs::path(); }

int32_t Store::GetInt(std::string_view key, int32_t def) {
  auto v = _impl->Read(key);
  return v && v->tag == kTagInt ? v->i : def;
}

float Store::GetFloat(std::string_view key, float def) {
  auto v = _impl->Read(key);
  return v && v->tag == kTagFloat ? v->f : def;
}

std::string Store::GetString(std::string_view key, std::string_view def) {
  auto v = _impl->Read(key);
  return v && v->tag == kTagText ? std::move(v->s) : std::string(def);
}

bool Store::HasKey(std::string_view key) { return _impl->Read(key).has_value(); }

void Store::DeleteKey(std::string_view key) { _impl->Delete(key); }

void Store::SetInt(std::string_view key, int32_t value) {
  Value v;
  v.tag = kTagInt;
  v.i = value;
  _impl->Write(key, v);
}

void Store::SetFloat(std::string_view key, float value) {
  Value v;
  v.tag = kTagFloat;
  v.f = value;
  _impl->Write(key, v);
}

void Store::SetString(std::string_view key, std::string_view value) {
  Value v;
  v.tag = kTagText;
  v.s.assign(value);
  _impl->Write(key, v);
}

nlohmann::json Store::Dump() { return _impl->DumpAll(); }

void Store::Sync() {
  if (_impl->db) _impl->SyncNow();
}

uint64_t Store::WrittenCount() const { return _impl->written.load(std::memory_order_acquire); }
uint64_t Store::DurableCount() const { return _impl->durable.load(std::memory_order_acquire); }

void Store::SetWriteListener(WriteListener l) { _impl->listener = std::move(l); }

}  // namespace engine
