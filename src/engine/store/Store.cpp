// Persistent key-value store over SQLite.
//
// On-disk form
// ------------
// The obscured store is one SQLite table kv(id BLOB PRIMARY KEY, v BLOB) plus a small meta table
// (key check, redo position). Three sub-keys are derived (crypto_kdf) from a 32-byte per-install
// secret kept in `store.key` (created on first run with mode 0600, written to a temporary name and
// moved into place without replacing, so a crash or a second process never leaves a half key):
//   id = BLAKE2b-256 keyed with the id key, of the key name        (nothing to read in the index)
//   v  = nonce(24) || XChaCha20-Poly1305(tag | length | value | key name), additional data = id
// The key name travels inside the sealed record so that Dump() can list names. Because the id is
// the additional data (and the name inside must match), a record edited by hand or copied onto
// another row fails its check and reads as the caller's default with a warning. The key check is
// a keyed hash of a fixed text: a database written under another key file is recognised at open
// and kept aside. The plain store is kv(key TEXT PRIMARY KEY, type INTEGER, value) in its own file.
//
// Durability
// ----------
// A write must survive a killed process as soon as the setter returns, and a power loss within
// 250 ms, while costing the caller's (main) thread well under a millisecond. A SQLite commit costs
// about ten system calls even without fsync (locks on the -shm file, frame writes), which on a
// thread that has just slept a frame comes to ~0.15 ms; with fsync the tail reaches 15 ms. So:
//   * Redo log. A setter seals the record, appends it to `<db>.redo` with one pwrite(2) (record:
//     magic, generation, length, body, 16-byte BLAKE2b checksum) and notes it in an in-memory
//     overlay that reads consult first. pwrite puts the bytes in the kernel's page cache, which
//     outlives the process, so SIGKILL loses nothing that returned. Nothing else is on the path.
//   * Syncer thread. It takes the overlay's pending records and commits them to SQLite in one
//     transaction on its own connection (WAL, synchronous=FULL: the commit fsyncs the WAL), with
//     the redo position they reach stored in the same transaction; then it publishes the durable
//     count and drops the applied overlay entries (their nodes are kept for later writes, so a
//     write in steady play does not allocate). It polls every 5 ms while writes keep coming
//     and parks after a second of quiet; only a write that finds it parked wakes it (futex).
//     Time from a write to the disk: a few ms (the bench measures it), far under 100 ms.
//   * Reuse. There are two log slots (`.redo`, `.redo2`). When everything written has been
//     applied, the next write starts the current slot over with the next generation. When the
//     slot passes 256 KB while the syncer lags, the log moves to the other slot, first re-logging
//     the overlay's unapplied writes there, so neither slot is ever overwritten while it holds
//     the only copy of a returned write. Records of another generation end a slot.
//   * Recovery. At open, both slots are read, older generation first; records past the stored
//     redo position (same generation) or of a newer generation are replayed in order into SQLite
//     before anything else; a torn or foreign tail fails its checksum and ends a slot. Then the
//     slots are emptied.
//   * The syncer also checkpoints the WAL into the database now and then (PASSIVE, its own
//     connection). Sync() waits for the syncer to catch up; Close() applies what is left, syncs,
//     empties the log and closes. The log is locked (flock) so that one process owns the store.
//
// Damage
// ------
// At open, before anything is written to an existing file, the database is checked with
// PRAGMA quick_check and (obscured store) against the key check. A file that is not a database,
// is corrupt, or was written with another key file is renamed to `<file>.damaged-<UTC time>`
// (never replacing an existing name; its -wal and a non-empty redo log go with it) with a
// warning, and a fresh store starts on defaults. A damaged key file is kept aside the same way.
#include "engine/store/Store.h"

#include <fcntl.h>
#include <sodium.h>
#include <sqlite3.h>
#include <sys/file.h>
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
#include <unordered_map>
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
constexpr uint64_t kCheckpointEvery = 256;  // applied writes between WAL checkpoints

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

// `key` points into p.
bool DecodeRecord(const unsigned char* p, size_t n, Value& v, std::string_view& key) {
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
  key = std::string_view(reinterpret_cast<const char*>(payload + len), n - 5 - len);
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

constexpr uint32_t kRedoMagic = 0x31524246;  // "FBR1"
constexpr size_t kRedoHeader = 12;            // magic, generation, body length
constexpr size_t kRedoCheck = 16;             // BLAKE2b-128 of header and body
constexpr uint32_t kMaxRedoBody = 64u << 20;
constexpr uint64_t kRedoRestartBytes = 256u << 10;  // log size that starts it over even while lagging
enum RedoOp : uint8_t { kOpPut = 1, kOpErase = 2 };

struct RowHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// A write not yet applied to SQLite. `value` is what the row holds: the sealed record (obscured)
// or tag | payload (plain).
struct Pending {
  uint64_t seq = 0;
  bool erase = false;
  std::string value;
};

struct Applied {
  std::string rid;
  uint64_t seq;
  bool erase;
  std::string value;
};

void RedoChecksum(const unsigned char* p, size_t n, unsigned char out[kRedoCheck]) {
  crypto_generichash(out, kRedoCheck, p, n, nullptr, 0);
}

bool PwriteAll(int fd, const unsigned char* p, size_t n, off_t at) {
  while (n > 0) {
    ssize_t r = ::pwrite(fd, p, n, at);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
    at += r;
  }
  return true;
}

uint64_t GetU64(const unsigned char* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// Plain store value bytes: tag | payload (int / float bits, 4 bytes LE; text bytes).
void EncodePlain(std::string& out, const Value& v) {
  out.clear();
  out.push_back(static_cast<char>(v.tag));
  if (v.tag == kTagText) {
    out.append(v.s);
  } else {
    uint32_t bits;
    if (v.tag == kTagInt) {
      bits = static_cast<uint32_t>(v.i);
    } else {
      std::memcpy(&bits, &v.f, 4);
    }
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(bits >> (8 * i)));
  }
}

bool DecodePlain(std::string_view in, Value& v) {
  if (in.empty()) return false;
  v.tag = static_cast<uint8_t>(in[0]);
  const auto* p = reinterpret_cast<const unsigned char*>(in.data()) + 1;
  if (v.tag == kTagText) {
    v.s.assign(in.substr(1));
    return true;
  }
  if ((v.tag != kTagInt && v.tag != kTagFloat) || in.size() != 5) return false;
  uint32_t bits = GetU32(p);
  if (v.tag == kTagInt) {
    v.i = static_cast<int32_t>(bits);
  } else {
    std::memcpy(&v.f, &bits, 4);
  }
  return true;
}

}  // namespace

struct Store::Impl {
  explicit Impl(Kind k) : kind(k) {}

  Kind kind;
  fs::path dir, dbPath;
  fs::path redoPath[2];  // two log slots: the current one and the one before

  // Guarded by dbMutex: the reading connection, the redo log's tail and the overlay.
  std::mutex dbMutex;
  sqlite3* db = nullptr;  // the caller's connection (reads)
  sqlite3_stmt* stGet = nullptr;
  sqlite3_stmt* stAll = nullptr;
  int redoFd[2] = {-1, -1};
  int redoSlot = 0;
  uint32_t redoGen = 1;
  uint64_t redoTail = 0;
  bool redoSwapPending = false;
  uint64_t redoSwapBase = 0;
  uint64_t lastSeq = 0;     // sequence number of the last write
  uint64_t appliedSeq = 0;  // last write committed to SQLite
  using Overlay = std::unordered_map<std::string, Pending, RowHash, std::equal_to<>>;
  Overlay overlay;
  // Overlay entries the syncer has applied, kept for the next write of a key that is not pending:
  // that write then takes no new node and, in steady play, its strings keep their capacity, so a
  // write on the main thread does not touch the heap.
  std::vector<Overlay::node_type> spareNodes;
  static constexpr size_t kMaxSpareNodes = 256;
  static constexpr size_t kInitialSpareNodes = 16;
  std::vector<unsigned char> plainBuf, sealBuf, redoBuf;
  std::vector<Applied> applyBatch;  // the syncer's (one thread at a time, as syncDb)
  std::set<std::string, std::less<>> warnedKeys;
  bool warnedNotOpen = false;
  bool redoErrorLogged = false;

  // Sub-keys of the obscured store (never logged, wiped on close).
  unsigned char idKey[kKeyBytes]{};
  unsigned char sealKey[kKeyBytes]{};
  unsigned char checkKey[kKeyBytes]{};

  WriteListener listener;

  // The syncer's side. syncDb and its statements are used by one thread at a time: the opener,
  // then the syncer thread, then Close after the thread has ended.
  sqlite3* syncDb = nullptr;
  sqlite3_stmt* stPut = nullptr;
  sqlite3_stmt* stDel = nullptr;
  sqlite3_stmt* stPos = nullptr;
  uint64_t checkpointedAt = 0;
  bool applyErrorLogged = false;
  std::thread syncer;
  std::mutex wakeMutex;
  std::condition_variable wakeCv;     // wakes the syncer
  std::condition_variable durableCv;  // wakes Sync()
  bool stopping = false;
  std::atomic<bool> parked{false};
  std::atomic<uint64_t> written{0};
  std::atomic<uint64_t> durable{0};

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
    if (!Exec(db, "PRAGMA synchronous=FULL; PRAGMA wal_autocheckpoint=0;")) {
      why = sqlite3_errmsg(db);
      return OpenResult::Failed;
    }
    const char* schema =
        kind == Kind::Obscured
            ? "CREATE TABLE IF NOT EXISTS kv(id BLOB PRIMARY KEY, v BLOB NOT NULL) WITHOUT ROWID;"
              "CREATE TABLE IF NOT EXISTS meta(k INTEGER PRIMARY KEY, v BLOB NOT NULL);"
            : "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, type INTEGER NOT NULL, value) "
              "WITHOUT ROWID;"
              "CREATE TABLE IF NOT EXISTS meta(k INTEGER PRIMARY KEY, v BLOB NOT NULL);";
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
    auto prep = [&](sqlite3* c, const char* sql, sqlite3_stmt** out) {
      return sqlite3_prepare_v3(c, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr) == SQLITE_OK;
    };
    bool ok = obscured ? prep(db, "SELECT v FROM kv WHERE id=?1", &stGet) &&
                             prep(db, "SELECT id, v FROM kv", &stAll)
                       : prep(db, "SELECT type, value FROM kv WHERE key=?1", &stGet) &&
                             prep(db, "SELECT key, type, value FROM kv", &stAll);
    if (!ok) {
      // A database of some other layout under our name.
      why = "unexpected layout: " + std::string(sqlite3_errmsg(db));
      return OpenResult::Damaged;
    }

    rc = sqlite3_open_v2(dbPath.c_str(), &syncDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK ||
        !Exec(syncDb, "PRAGMA busy_timeout=2000; PRAGMA synchronous=FULL; PRAGMA wal_autocheckpoint=0;")) {
      why = syncDb ? sqlite3_errmsg(syncDb) : sqlite3_errstr(rc);
      return OpenResult::Failed;
    }
    ok = (obscured ? prep(syncDb, "INSERT OR REPLACE INTO kv(id, v) VALUES(?1, ?2)", &stPut)
                   : prep(syncDb, "INSERT OR REPLACE INTO kv(key, type, value) VALUES(?1, ?2, ?3)", &stPut)) &&
         prep(syncDb, obscured ? "DELETE FROM kv WHERE id=?1" : "DELETE FROM kv WHERE key=?1", &stDel) &&
         prep(syncDb, "INSERT OR REPLACE INTO meta(k, v) VALUES(2, ?1)", &stPos);
    if (!ok) {
      why = sqlite3_errmsg(syncDb);
      return OpenResult::Failed;
    }
    return OpenResult::Ok;
  }

  void CloseDb() {
    for (sqlite3_stmt** st : {&stGet, &stAll, &stPut, &stDel, &stPos}) {
      sqlite3_finalize(*st);
      *st = nullptr;
    }
    if (syncDb) sqlite3_close_v2(syncDb);
    syncDb = nullptr;
    if (db) sqlite3_close_v2(db);
    db = nullptr;
  }

  // Opens both log slots and locks the first; false (with an error) if another process owns the
  // store.
  bool OpenRedo() {
    for (int i = 0; i < 2; ++i) {
      redoFd[i] = ::open(redoPath[i].c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
      if (redoFd[i] < 0) {
        Log::Error(Name() + ": cannot open " + Quote(redoPath[i].string()) + ": " + std::strerror(errno));
        CloseRedo();
        return false;
      }
    }
    if (::flock(redoFd[0], LOCK_EX | LOCK_NB) != 0) {
      Log::Error(Name() + ": " + Quote(dir.string()) + " is in use by another process");
      CloseRedo();
      return false;
    }
    return true;
  }

  void CloseRedo() {
    for (int& fd : redoFd) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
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
      // Damaged: keep the file (its WAL and unapplied redo records with it) under a new name,
      // then start afresh.
      auto kept = MoveAside(dbPath);
      if (!kept) {
        Log::Error(Name() + ": " + Quote(dbPath.string()) + " is unreadable (" + why +
                   ") and could not be moved aside: " + std::strerror(errno));
        return false;
      }
      fs::path wal = dbPath.string() + "-wal";
      std::error_code ec;
      if (fs::exists(wal, ec) && !RenameNoReplace(wal, kept->string() + "-wal")) MoveAside(wal);
      fs::remove(dbPath.string() + "-shm", ec);
      bool keepLogs = false;
      for (int fd : redoFd) {
        struct stat st {};
        keepLogs |= ::fstat(fd, &st) == 0 && st.st_size > 0;
      }
      if (keepLogs) {
        CloseRedo();
        for (int i = 0; i < 2; ++i) {
          const fs::path to = kept->string() + (i == 0 ? ".redo" : ".redo2");
          if (!RenameNoReplace(redoPath[i], to)) MoveAside(redoPath[i]);
        }
        if (!OpenRedo()) return false;
      }
      FsyncDir(dir);
      Log::Warning(Name() + ": " + Quote(dbPath.string()) + " could not be read (" + why +
                   "); kept it as " + Quote(kept->string()) + " and started on defaults");
    }
    return false;
  }

  // ---- applying writes to SQLite (opener / syncer thread) -----------------------------------

  bool ReadRedoPosition(uint32_t& gen, uint64_t& off) {
    gen = 0;
    off = 0;
    sqlite3_stmt* q = nullptr;
    bool ok = sqlite3_prepare_v2(db, "SELECT v FROM meta WHERE k=2", -1, &q, nullptr) == SQLITE_OK;
    if (ok && sqlite3_step(q) == SQLITE_ROW && sqlite3_column_bytes(q, 0) == 12) {
      const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(q, 0));
      gen = GetU32(p);
      off = GetU64(p + 4);
    }
    sqlite3_finalize(q);
    return ok;
  }

  // One row change on syncDb.
  bool ApplyOne(std::string_view rid, bool erase, std::string_view value) {
    sqlite3_stmt* st = erase ? stDel : stPut;
    if (kind == Kind::Obscured) {
      sqlite3_bind_blob(st, 1, rid.data(), static_cast<int>(rid.size()), SQLITE_STATIC);
      if (!erase) sqlite3_bind_blob(st, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    } else {
      sqlite3_bind_text(st, 1, rid.data(), static_cast<int>(rid.size()), SQLITE_STATIC);
      Value v;
      if (!erase) {
        if (!DecodePlain(value, v)) {
          sqlite3_clear_bindings(st);
          return true;  // nothing sensible to store; skip it
        }
        sqlite3_bind_int(st, 2, v.tag);
        if (v.tag == kTagInt) {
          sqlite3_bind_int(st, 3, v.i);
        } else if (v.tag == kTagFloat) {
          sqlite3_bind_double(st, 3, v.f);
        } else {
          sqlite3_bind_text(st, 3, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT);
        }
      }
    }
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return rc == SQLITE_DONE;
  }

  bool StorePosition(uint32_t gen, uint64_t off) {
    unsigned char pos[12];
    for (int i = 0; i < 4; ++i) pos[i] = static_cast<unsigned char>(gen >> (8 * i));
    for (int i = 0; i < 8; ++i) pos[4 + i] = static_cast<unsigned char>(off >> (8 * i));
    sqlite3_bind_blob(stPos, 1, pos, sizeof pos, SQLITE_STATIC);
    int rc = sqlite3_step(stPos);
    sqlite3_reset(stPos);
    sqlite3_clear_bindings(stPos);
    return rc == SQLITE_DONE;
  }

  // Commits a batch and the redo position it reaches, in one durable transaction.
  template <class Each>
  bool Commit(uint32_t gen, uint64_t off, Each&& each) {
    if (!Exec(syncDb, "BEGIN IMMEDIATE")) return false;
    bool ok = each() && StorePosition(gen, off);
    if (ok && Exec(syncDb, "COMMIT")) return true;
    Exec(syncDb, "ROLLBACK");
    return false;
  }

  struct RedoRec {
    bool erase;
    std::string_view rid, value;
    uint64_t end;  // offset just past the record
  };

  // Reads the valid records at the start of a log slot (one generation; a torn, foreign or older
  // tail ends it). Returns the generation, 0 when the slot holds none.
  uint32_t ParseSlot(const std::vector<unsigned char>& log, std::vector<RedoRec>& recs) {
    uint32_t gen = 0;
    size_t at = 0;
    while (at + kRedoHeader + kRedoCheck <= log.size()) {
      const unsigned char* p = log.data() + at;
      const uint32_t magic = GetU32(p), g = GetU32(p + 4), body = GetU32(p + 8);
      if (magic != kRedoMagic || body < 3 || body > log.size() - at - kRedoHeader - kRedoCheck) break;
      if (at != 0 && g != gen) break;
      unsigned char sum[kRedoCheck];
      RedoChecksum(p, kRedoHeader + body, sum);
      if (sodium_memcmp(sum, p + kRedoHeader + body, kRedoCheck) != 0) break;
      const unsigned char* b = p + kRedoHeader;
      const uint16_t ridLen = static_cast<uint16_t>(b[1] | b[2] << 8);
      if (3u + ridLen > body || (b[0] != kOpPut && b[0] != kOpErase)) break;
      gen = g;
      at += kRedoHeader + body + kRedoCheck;
      recs.push_back({b[0] == kOpErase, std::string_view(reinterpret_cast<const char*>(b + 3), ridLen),
                      std::string_view(reinterpret_cast<const char*>(b + 3 + ridLen), body - 3 - ridLen), at});
    }
    return gen;
  }

  // Replays the records of both log slots that SQLite does not hold yet, older generation first,
  // then empties the logs.
  bool Replay() {
    uint32_t doneGen;
    uint64_t doneOff;
    if (!ReadRedoPosition(doneGen, doneOff)) return false;
    std::vector<unsigned char> logs[2];
    std::vector<RedoRec> recs[2];
    uint32_t gens[2];
    for (int i = 0; i < 2; ++i) {
      struct stat st {};
      if (::fstat(redoFd[i], &st) != 0) return false;
      logs[i].resize(static_cast<size_t>(st.st_size));
      if (!logs[i].empty() &&
          ::pread(redoFd[i], logs[i].data(), logs[i].size(), 0) != static_cast<ssize_t>(logs[i].size()))
        return false;
      gens[i] = ParseSlot(logs[i], recs[i]);
    }
    const int first = gens[0] <= gens[1] ? 0 : 1;
    std::vector<const RedoRec*> todo;
    uint32_t lastGen = 0;
    uint64_t lastEnd = 0;
    for (int i : {first, 1 - first}) {
      // Records up to the stored position of the same generation are in SQLite already; a log
      // of an older generation was applied entirely.
      for (const RedoRec& r : recs[i]) {
        if (gens[i] < doneGen || (gens[i] == doneGen && r.end <= doneOff)) continue;
        todo.push_back(&r);
        lastGen = gens[i];
        lastEnd = r.end;
      }
    }
    if (!todo.empty()) {
      bool ok = Commit(lastGen, lastEnd, [&] {
        for (const RedoRec* r : todo)
          if (!ApplyOne(r->rid, r->erase, r->value)) return false;
        return true;
      });
      if (!ok) {
        Log::Error(Name() + ": cannot replay the redo log: " + sqlite3_errmsg(syncDb));
        return false;
      }
      Log::Info(Name() + ": recovered " + std::to_string(todo.size()) + " write(s) from the redo log");
    }
    // The logs' content is in SQLite now (durably: the commit synced). Start over.
    for (int fd : redoFd)
      if (::ftruncate(fd, 0) != 0) return false;
    redoGen = std::max({doneGen, gens[0], gens[1]}) + 1;
    redoSlot = 0;
    redoTail = 0;
    return true;
  }

  // Commits everything written so far. Syncer thread (or opener / Close when it is not running).
  bool ApplyPending() {
    // The batch's entries are reused from one commit to the next (their strings keep capacity).
    std::vector<Applied>& batch = applyBatch;
    size_t count = 0;
    uint64_t seq;
    uint32_t gen;
    uint64_t off;
    {
      std::lock_guard<std::mutex> lk(dbMutex);
      if (lastSeq == appliedSeq) return true;
      for (const auto& [rid, p] : overlay) {
        if (count == batch.size()) batch.emplace_back();
        Applied& a = batch[count++];
        a.rid.assign(rid);
        a.seq = p.seq;
        a.erase = p.erase;
        a.value.assign(p.value);
      }
      seq = lastSeq;
      gen = redoGen;
      off = redoTail;
    }
    bool ok = Commit(gen, off, [&] {
      for (size_t i = 0; i < count; ++i)
        if (!ApplyOne(batch[i].rid, batch[i].erase, batch[i].value)) return false;
      return true;
    });
    if (!ok) {
      if (!applyErrorLogged) {
        Log::Error(Name() + ": cannot save to " + Quote(dbPath.string()) + ": " + sqlite3_errmsg(syncDb) +
                   " (the writes stay in the redo log and are retried)");
        applyErrorLogged = true;
      }
      return false;
    }
    applyErrorLogged = false;
    {
      std::lock_guard<std::mutex> lk(dbMutex);
      for (size_t i = 0; i < count; ++i) {
        auto it = overlay.find(batch[i].rid);
        if (it == overlay.end() || it->second.seq != batch[i].seq) continue;  // written again since
        if (spareNodes.size() < kMaxSpareNodes) {
          spareNodes.push_back(overlay.extract(it));
        } else {
          overlay.erase(it);
        }
      }
      appliedSeq = seq;
    }
    {
      std::lock_guard<std::mutex> lk(wakeMutex);
      durable.store(seq, std::memory_order_seq_cst);
    }
    durableCv.notify_all();
    return true;
  }

  void MaybeCheckpoint() {
    const uint64_t d = durable.load(std::memory_order_relaxed);
    if (d - checkpointedAt < kCheckpointEvery) return;
    if (sqlite3_wal_checkpoint_v2(syncDb, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) == SQLITE_OK)
      checkpointedAt = d;
  }

  bool Behind() const { return written.load(std::memory_order_seq_cst) > durable.load(std::memory_order_seq_cst); }

  void SyncerLoop() {
    using namespace std::chrono;
    auto lastWork = steady_clock::now();
    std::unique_lock<std::mutex> lk(wakeMutex);
    while (!stopping) {
      if (!Behind()) {
        if (steady_clock::now() - lastWork < seconds(1)) {
          // Writes are coming: look again shortly, without the writer having to wake us.
          wakeCv.wait_for(lk, milliseconds(5), [&] { return stopping || Behind(); });
          continue;
        }
        parked.store(true, std::memory_order_seq_cst);
        wakeCv.wait(lk, [&] { return stopping || Behind(); });
        parked.store(false, std::memory_order_seq_cst);
        continue;
      }
      lk.unlock();
      bool ok = ApplyPending();
      if (ok) MaybeCheckpoint();
      lastWork = steady_clock::now();
      lk.lock();
      if (!ok) wakeCv.wait_for(lk, milliseconds(100), [&] { return stopping; });
    }
  }

  void StartSyncer() {
    stopping = false;
    parked = false;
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

  void WakeSyncer() {
    std::lock_guard<std::mutex> lk(wakeMutex);
    wakeCv.notify_one();
  }

  // Waits until every write that has returned is durable (or the syncer keeps failing).
  void SyncWait() {
    const uint64_t target = written.load();
    if (durable.load() >= target) return;
    std::unique_lock<std::mutex> lk(wakeMutex);
    wakeCv.notify_one();
    if (!durableCv.wait_for(lk, std::chrono::seconds(10), [&] { return durable.load() >= target; }))
      Log::Error(Name() + ": writes could not be made durable within 10 s");
  }

  // ---- records (caller's thread) -------------------------------------------------------------

  void RowId(std::string_view key, unsigned char id[kIdBytes]) const {
    crypto_generichash(id, kIdBytes, reinterpret_cast<const unsigned char*>(key.data()), key.size(),
                       idKey, sizeof idKey);
  }

  std::string_view Rid(std::string_view key, unsigned char id[kIdBytes]) const {
    if (kind != Kind::Obscured) return key;
    RowId(key, id);
    return std::string_view(reinterpret_cast<const char*>(id), kIdBytes);
  }

  // Opens a sealed record (nonce || ciphertext) with `id` as additional data. `name` points into
  // plainBuf (valid until the next record is sealed or opened).
  bool Unseal(const unsigned char* id, const void* blob, size_t bytes, Value& v, std::string_view& name) {
    if (bytes < kNonceBytes + kMacBytes) return false;
    const auto* p = static_cast<const unsigned char*>(blob);
    plainBuf.resize(bytes - kNonceBytes - kMacBytes);
    unsigned long long plainLen = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(plainBuf.data(), &plainLen, nullptr, p + kNonceBytes,
                                                   bytes - kNonceBytes, id, kIdBytes, p, sealKey) != 0)
      return false;
    return DecodeRecord(plainBuf.data(), static_cast<size_t>(plainLen), v, name);
  }

  void WarnOnce(std::string_view key, const std::string& line) {
    if (warnedKeys.find(key) != warnedKeys.end()) return;
    warnedKeys.emplace(key);
    Log::Warning(line);
  }

  // Turns a row's stored bytes into a value; false (with a warning) when it fails its check.
  bool DecodeStored(std::string_view key, std::string_view rid, const void* bytes, size_t n, Value& v) {
    if (kind == Kind::Obscured) {
      std::string_view name;
      if (Unseal(reinterpret_cast<const unsigned char*>(rid.data()), bytes, n, v, name) && name == key)
        return true;
      WarnOnce(key, Name() + ": the record of " + Quote(key) +
                        " failed its check (edited or damaged); reading the default");
      return false;
    }
    return DecodePlain(std::string_view(static_cast<const char*>(bytes), n), v);
  }

  // Reads the record of `key`; nullopt when missing or when it fails its check.
  std::optional<Value> Read(std::string_view key) {
    std::lock_guard<std::mutex> lk(dbMutex);
    if (!db) return std::nullopt;
    unsigned char id[kIdBytes];
    const std::string_view rid = Rid(key, id);
    Value v;
    if (auto it = overlay.find(rid); it != overlay.end()) {
      if (it->second.erase) return std::nullopt;
      if (!DecodeStored(key, rid, it->second.value.data(), it->second.value.size(), v)) return std::nullopt;
      return v;
    }
    if (kind == Kind::Obscured) {
      sqlite3_bind_blob(stGet, 1, rid.data(), static_cast<int>(rid.size()), SQLITE_STATIC);
    } else {
      sqlite3_bind_text(stGet, 1, rid.data(), static_cast<int>(rid.size()), SQLITE_STATIC);
    }
    std::optional<Value> result;
    int rc = sqlite3_step(stGet);
    if (rc == SQLITE_ROW) {
      if (kind == Kind::Obscured) {
        if (DecodeStored(key, rid, sqlite3_column_blob(stGet, 0), static_cast<size_t>(sqlite3_column_bytes(stGet, 0)), v))
          result = std::move(v);
      } else if (RowToPlain(stGet, 0, v)) {
        result = std::move(v);
      }
    } else if (rc != SQLITE_DONE) {
      WarnOnce(key, Name() + ": cannot read " + Quote(key) + ": " + sqlite3_errmsg(db) + "; reading the default");
    }
    sqlite3_reset(stGet);
    sqlite3_clear_bindings(stGet);
    return result;
  }

  // Plain row columns (type, value) starting at column `c`.
  static bool RowToPlain(sqlite3_stmt* st, int c, Value& v) {
    v.tag = static_cast<uint8_t>(sqlite3_column_int(st, c));
    if (v.tag == kTagInt) {
      v.i = sqlite3_column_int(st, c + 1);
    } else if (v.tag == kTagFloat) {
      v.f = static_cast<float>(sqlite3_column_double(st, c + 1));
    } else if (v.tag == kTagText) {
      if (const unsigned char* t = sqlite3_column_text(st, c + 1))
        v.s.assign(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(st, c + 1)));
    } else {
      return false;
    }
    return true;
  }

  static void BuildRecord(std::vector<unsigned char>& out, uint32_t gen, bool erase, std::string_view rid,
                          std::string_view value) {
    const size_t start = out.size();
    const size_t body = 3 + rid.size() + value.size();
    PutU32(out, kRedoMagic);
    PutU32(out, gen);
    PutU32(out, static_cast<uint32_t>(body));
    out.push_back(erase ? kOpErase : kOpPut);
    out.push_back(static_cast<unsigned char>(rid.size()));
    out.push_back(static_cast<unsigned char>(rid.size() >> 8));
    out.insert(out.end(), rid.begin(), rid.end());
    out.insert(out.end(), value.begin(), value.end());
    out.resize(out.size() + kRedoCheck);
    RedoChecksum(out.data() + start, kRedoHeader + body, out.data() + start + kRedoHeader + body);
  }

  // Appends one record to the redo log and the overlay. Caller holds dbMutex.
  bool Append(std::string_view rid, bool erase, std::string_view value, std::string_view key) {
    if (3 + rid.size() + value.size() > kMaxRedoBody || rid.size() > 0xFFFF) {
      Log::Error(Name() + ": the value of " + Quote(key) + " is too large to store");
      return false;
    }
    redoBuf.clear();
    // When everything written is in SQLite, the current slot starts over (nothing on it is
    // needed any more). When it has grown large while the syncer keeps lagging, the log moves to
    // the other slot, first re-logging every write not yet applied: the current slot is left
    // untouched until that has returned, so a kill in between still finds every write, and the
    // other slot held nothing needed (its unapplied writes were re-logged when we left it).
    const bool inPlace = redoTail > 0 && appliedSeq == lastSeq;
    const bool swap =
        !inPlace && (redoSwapPending || redoTail >= std::max<uint64_t>(kRedoRestartBytes, 2 * redoSwapBase));
    const uint32_t gen = inPlace || swap ? redoGen + 1 : redoGen;
    const int slot = swap ? 1 - redoSlot : redoSlot;
    const uint64_t at = inPlace || swap ? 0 : redoTail;
    if (swap) {
      for (const auto& [r, p] : overlay)
        if (r != rid) BuildRecord(redoBuf, gen, p.erase, r, p.value);
    }
    BuildRecord(redoBuf, gen, erase, rid, value);
    if (!PwriteAll(redoFd[slot], redoBuf.data(), redoBuf.size(), static_cast<off_t>(at))) {
      if (!redoErrorLogged) {
        Log::Error(Name() + ": the write of " + Quote(key) + " failed: " + std::strerror(errno));
        redoErrorLogged = true;
      }
      // A failed move leaves the current slot as it was; try the move again with the next write.
      redoSwapPending = swap;
      return false;
    }
    redoGen = gen;
    redoSlot = slot;
    redoTail = at;
    redoSwapPending = false;
    if (inPlace || swap) redoSwapBase = redoBuf.size();  // what a move carried: grow past it first
    redoErrorLogged = false;
    redoTail += redoBuf.size();
    ++lastSeq;
    auto it = overlay.find(rid);
    if (it == overlay.end()) {
      if (!spareNodes.empty()) {
        Overlay::node_type node = std::move(spareNodes.back());
        spareNodes.pop_back();
        node.key().assign(rid.data(), rid.size());
        it = overlay.insert(std::move(node)).position;
      } else {
        it = overlay.emplace(std::string(rid), Pending{}).first;
      }
    }
    it->second.seq = lastSeq;
    it->second.erase = erase;
    it->second.value.assign(value);
    written.store(lastSeq, std::memory_order_seq_cst);
    return true;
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
      const std::string_view rid = Rid(key, id);
      std::string_view stored;
      if (kind == Kind::Obscured) {
        EncodeRecord(plainBuf, key, v);
        sealBuf.resize(kNonceBytes + plainBuf.size() + kMacBytes);
        randombytes_buf(sealBuf.data(), kNonceBytes);
        unsigned long long sealedLen = 0;
        crypto_aead_xchacha20poly1305_ietf_encrypt(sealBuf.data() + kNonceBytes, &sealedLen, plainBuf.data(),
                                                   plainBuf.size(), id, kIdBytes, nullptr, sealBuf.data(),
                                                   sealKey);
        sodium_memzero(plainBuf.data(), plainBuf.size());
        stored = std::string_view(reinterpret_cast<const char*>(sealBuf.data()), kNonceBytes + sealedLen);
      } else {
        EncodePlain(plainText, v);
        stored = plainText;
      }
      if (!Append(rid, false, stored, key)) return false;
      if (auto it = warnedKeys.find(key); it != warnedKeys.end()) warnedKeys.erase(it);
    }
    if (parked.load(std::memory_order_seq_cst)) WakeSyncer();
    if (listener) listener(key);
    return true;
  }
  std::string plainText;

  void Delete(std::string_view key) {
    {
      std::lock_guard<std::mutex> lk(dbMutex);
      if (!db) return;
      unsigned char id[kIdBytes];
      const std::string_view rid = Rid(key, id);
      // Also drops a stored record that failed its check.
      if (!RowExists(rid) || !Append(rid, true, {}, key)) return;
    }
    if (parked.load(std::memory_order_seq_cst)) WakeSyncer();
    if (listener) listener(key);
  }

  // Whether a row is held (pending or in SQLite). Caller holds dbMutex.
  bool RowExists(std::string_view rid) {
    if (auto it = overlay.find(rid); it != overlay.end()) return !it->second.erase;
    if (kind == Kind::Obscured) {
      sqlite3_bind_blob(stGet, 1, rid.data(), static_cast<int>(rid.size()), SQLITE_STATIC);
    } else {
      sqlite3_bind_text(stGet, 1, rid.data(), static_cast<int>(rid.size()), SQLITE_STATIC);
    }
    bool found = sqlite3_step(stGet) == SQLITE_ROW;
    sqlite3_reset(stGet);
    sqlite3_clear_bindings(stGet);
    return found;
  }

  nlohmann::json DumpAll() {
    nlohmann::json out = nlohmann::json::object();
    std::lock_guard<std::mutex> lk(dbMutex);
    if (!db) return out;
    int failed = 0;
    // Obscured: decode by the name inside each record, checked against the row id.
    auto addSealed = [&](std::string_view rid, const void* bytes, size_t n) {
      Value v;
      std::string_view name;
      unsigned char expect[kIdBytes];
      if (rid.size() != kIdBytes || !Unseal(reinterpret_cast<const unsigned char*>(rid.data()), bytes, n, v, name)) {
        ++failed;
        return;
      }
      RowId(name, expect);
      if (sodium_memcmp(expect, rid.data(), kIdBytes) != 0) {
        ++failed;
        return;
      }
      out[std::string(name)] = ToJson(v);
    };
    while (sqlite3_step(stAll) == SQLITE_ROW) {
      const char* r = static_cast<const char*>(sqlite3_column_blob(stAll, 0));
      std::string_view rid(r ? r : "", static_cast<size_t>(sqlite3_column_bytes(stAll, 0)));
      if (kind == Kind::Obscured) {
        if (overlay.count(rid)) continue;  // a newer value is pending
        addSealed(rid, sqlite3_column_blob(stAll, 1), static_cast<size_t>(sqlite3_column_bytes(stAll, 1)));
      } else {
        std::string name(rid);
        if (overlay.count(name)) continue;
        Value v;
        if (RowToPlain(stAll, 1, v)) {
          out[name] = ToJson(v);
        } else {
          ++failed;
        }
      }
    }
    sqlite3_reset(stAll);
    for (const auto& [rid, p] : overlay) {
      if (p.erase) continue;
      if (kind == Kind::Obscured) {
        addSealed(rid, p.value.data(), p.value.size());
      } else {
        Value v;
        if (DecodePlain(p.value, v)) out[rid] = ToJson(v);
      }
    }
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
  std::unique_lock<std::mutex> lk(m.dbMutex);
  m.dir = dir;
  m.dbPath = dir / (_kind == Kind::Obscured ? kObscuredFile : kPlainFile);
  m.redoPath[0] = m.dbPath.string() + ".redo";
  m.redoPath[1] = m.dbPath.string() + ".redo2";
  m.warnedKeys.clear();
  m.overlay.clear();
  // Room for the game's keys and records, so that writes in play do not grow them, and a few
  // spare entries with room for a key and a value, so that even the first writes of keys do not
  // allocate on the writing thread.
  m.overlay.reserve(128);
  m.spareNodes.reserve(Impl::kMaxSpareNodes);
  if (m.spareNodes.size() < Impl::kInitialSpareNodes) {
    Impl::Overlay made;
    for (size_t i = m.spareNodes.size(); i < Impl::kInitialSpareNodes; ++i) {
      std::string key(64, '\0');
      key.resize(0);
      key.push_back(static_cast<char>(i));  // distinct, replaced by the write that takes it
      Pending p;
      p.value.reserve(160);
      made.emplace(std::move(key), std::move(p));
    }
    while (!made.empty()) m.spareNodes.push_back(made.extract(made.begin()));
  }
  m.plainBuf.reserve(512);
  m.sealBuf.reserve(512 + kNonceBytes + kMacBytes);
  m.redoBuf.reserve(1024);
  m.plainText.reserve(256);
  m.warnedNotOpen = m.redoErrorLogged = m.applyErrorLogged = false;
  m.lastSeq = m.appliedSeq = m.checkpointedAt = 0;
  m.redoSwapPending = false;
  m.redoSwapBase = 0;
  m.written = 0;
  m.durable = 0;
  auto fail = [&] {
    m.CloseDb();
    m.CloseRedo();
    m.WipeKeys();
    return false;
  };
  if (_kind == Kind::Obscured && !m.LoadOrCreateKey()) return fail();
  if (!m.OpenRedo()) return fail();
  if (!m.OpenDatabase()) return fail();
  lk.unlock();
  if (!m.Replay()) {
    Log::Error(m.Name() + ": cannot recover " + Quote(m.redoPath[0].string()));
    lk.lock();
    return fail();
  }
  FsyncDir(dir);
  m.StartSyncer();
  return true;
}

void Store::Close() {
  Impl& m = *_impl;
  if (!m.db) return;
  m.StopSyncer();
  const bool applied = m.ApplyPending();
  std::lock_guard<std::mutex> lk(m.dbMutex);
  if (applied && m.appliedSeq == m.lastSeq) {
    // Everything is in SQLite. (A failed truncation is harmless: the records are skipped.)
    for (int fd : m.redoFd)
      if (::ftruncate(fd, 0) != 0) break;
  }
  m.CloseDb();
  m.CloseRedo();
  m.overlay.clear();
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
  if (_impl->db) _impl->SyncWait();
}

uint64_t Store::WrittenCount() const { return _impl->written.load(std::memory_order_acquire); }
uint64_t Store::DurableCount() const { return _impl->durable.load(std::memory_order_acquire); }

void Store::SetWriteListener(WriteListener l) { _impl->listener = std::move(l); }

}  // namespace engine
