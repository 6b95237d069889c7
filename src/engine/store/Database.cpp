/*
 * Opens a store's SQLite file, checks its condition and that it belongs to the store, then reads
 * and commits its rows. Open sets a damaged file aside and tries once more with a new one; a file
 * that merely cannot be opened stays in place. Reads go through _db and writes through _syncDb,
 * each with its own prepared statements. A commit runs from Begin through Apply and StorePosition
 * to End, or to Failed, which rolls it back, so rows and redo position change together.
 * MaybeCheckpoint moves the write-ahead log into the database file from time to time.
 */
#include "engine/store/Database.h"

#include <sodium.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/core/Log.h"
#include "engine/store/Failure.h"
#include "engine/store/Files.h"
#include "engine/store/Keys.h"
#include "engine/store/Records.h"

namespace engine::storage {
namespace fs = std::filesystem;

namespace {

constexpr uint64_t kCheckpointEvery = 256;  // applied writes between WAL checkpoints

bool Exec(sqlite3* c, const char* sql) { return sqlite3_exec(c, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Only what SQLite read and found wrong is damage. A file it cannot open (permissions, too many
// open files) or an I/O error says nothing about the file: the open fails and nothing is moved.
bool IsDamageCode(int rc) {
  // Extended result codes keep the primary code in the low byte: SQLITE_CORRUPT_VTAB is 267, and
  // 267 & 0xff is 11, SQLITE_CORRUPT.
  int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

// SQLite's message, with the operating system's reason when a system call failed.
std::string Reason(sqlite3* c) {
  std::string why = sqlite3_errmsg(c);
  if (int err = sqlite3_system_errno(c)) why += std::string(" (") + std::strerror(err) + ")";
  return why;
}

// The persistent flag tells SQLite that the statement will be kept and reused for long; these live
// until Close.
bool Prepare(sqlite3* c, const char* sql, sqlite3_stmt** out) {
  return sqlite3_prepare_v3(c, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr) == SQLITE_OK;
}

// SQLite never treats a blob and a text as equal, so the bound type must match the type the key
// was stored with or lookups find nothing. SQLITE_STATIC means no copy is made: rid must stay
// valid until the statement has run and its bindings are cleared.
void BindRid(sqlite3_stmt* st, bool obscured, std::string_view rid) {
  if (obscured) {
    sqlite3_bind_blob(st, 1, rid.data(), static_cast<int>(rid.size()), SQLITE_STATIC);
  } else {
    sqlite3_bind_text(st, 1, rid.data(), static_cast<int>(rid.size()), SQLITE_STATIC);
  }
}

// A plain row's columns (type, value) starting at column `c`, as tag | payload; empty when the
// type is unknown.
void PlainRowBytes(sqlite3_stmt* st, int c, std::string& out) {
  Value v;
  v.tag = static_cast<uint8_t>(sqlite3_column_int(st, c));
  if (v.tag == kTagInt) {
    v.i = sqlite3_column_int(st, c + 1);
  } else if (v.tag == kTagFloat) {
    // The column holds a double, and a float widened to double comes back unchanged.
    v.f = static_cast<float>(sqlite3_column_double(st, c + 1));
  } else if (v.tag == kTagText) {
    // The text is fetched before its length, because fetching can convert the value and so change
    // the byte count.
    if (const unsigned char* t = sqlite3_column_text(st, c + 1))
      v.s.assign(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(st, c + 1)));
  } else {
    out.clear();
    return;
  }
  EncodePlain(out, v);
}

void BlobBytes(sqlite3_stmt* st, int c, std::string& out) {
  // SQLite returns null for a blob of zero length, so an empty string stands in for it. On a text
  // column this yields the text's bytes, which is how ForEachRow reads plain keys.
  const char* p = static_cast<const char*>(sqlite3_column_blob(st, c));
  out.assign(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(st, c)));
}

}  // namespace

// ---- opening ---------------------------------------------------------------------------------

namespace {

// Marks the file as a store's in its header, so that a file another program made is recognised.
constexpr int32_t kAppIdObscured = 0x46425331;  // "FBS1"
constexpr int32_t kAppIdPlain = 0x46425031;     // "FBP1"

// The tables a store's file holds, with their columns.
struct TableLayout {
  const char* name;
  // In the order of their declaration, since CheckOurs compares the lists position by position.
  std::vector<std::string> columns;
};

// Must agree with the schema in TryOpen. If a column is added or renamed there but not here, the
// next Open takes the store's own file for another program's and sets it aside.
const std::vector<TableLayout>& Layout(Store::Kind kind) {
  static const std::vector<TableLayout> obscured{{"kv", {"id", "v"}}, {"meta", {"k", "v"}}};
  static const std::vector<TableLayout> plain{{"kv", {"key", "type", "value"}}, {"meta", {"k", "v"}}};
  return kind == Store::Kind::Obscured ? obscured : plain;
}

}  // namespace

// Accepts a file whose application id is 0 or the store's and whose schema holds nothing but the
// known tables with exactly their columns. A new, empty file passes because it has no objects. An
// index, view or trigger is enough to fail, so adding one to the schema needs a change here too. A
// query that cannot run gives Failed, not Damaged, and leaves the file where it is.
Database::OpenResult Database::CheckOurs(std::string& why) {
  const int32_t ourId = _kind == Store::Kind::Obscured ? kAppIdObscured : kAppIdPlain;
  int rc = SQLITE_OK;
  auto query = [&](const char* sql, const char* bind, auto&& row) {
    sqlite3_stmt* q = nullptr;
    rc = sqlite3_prepare_v2(_db, sql, -1, &q, nullptr);
    if (rc == SQLITE_OK && bind) rc = sqlite3_bind_text(q, 1, bind, -1, SQLITE_STATIC);
    // Entered with SQLITE_OK from the preparation, then repeated for each row. SQLITE_DONE or an
    // error ends it, and only SQLITE_DONE counts as success.
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
      rc = sqlite3_step(q);
      if (rc == SQLITE_ROW) row(q);
    }
    sqlite3_finalize(q);
    return rc == SQLITE_DONE;
  };
  _appId = 0;
  // Kept in a member because TryOpen later marks a file whose id is still 0.
  if (!query("PRAGMA application_id", nullptr, [&](sqlite3_stmt* q) { _appId = sqlite3_column_int(q, 0); })) {
    why = Reason(_db);
    return OpenResult::Failed;
  }
  // 0: a file made before stores were marked, or one SQLite has just made.
  if (_appId != 0 && _appId != ourId) {
    why = "it is another program's database: its application id is " + std::to_string(_appId);
    return OpenResult::Damaged;
  }
  std::vector<std::pair<std::string, std::string>> objects;
  if (!query("SELECT type, name FROM sqlite_master", nullptr, [&](sqlite3_stmt* q) {
        objects.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)),
                             reinterpret_cast<const char*>(sqlite3_column_text(q, 1)));
      })) {
    why = Reason(_db);
    return OpenResult::Failed;
  }
  for (const auto& [type, name] : objects) {
    const TableLayout* table = nullptr;
    for (const TableLayout& t : Layout(_kind))
      if (type == "table" && name == t.name) table = &t;
    if (!table) {
      why = "it is another program's database: it holds the " + type + " " + Quote(name);
      return OpenResult::Damaged;
    }
    std::vector<std::string> columns;
    if (!query("SELECT name FROM pragma_table_info(?1)", table->name, [&](sqlite3_stmt* q) {
          columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
        })) {
      why = Reason(_db);
      return OpenResult::Failed;
    }
    if (columns != table->columns) {
      why = "it is another program's database: its table " + Quote(name) + " has other columns";
      return OpenResult::Damaged;
    }
  }
  return OpenResult::Ok;
}

// Only reads, so a file that turns out to be damaged or foreign is set aside without having been
// changed by these checks. The integrity check comes first, then the layout, and for an obscured
// store the key.
Database::OpenResult Database::CheckExisting(std::string& why) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(_db, "PRAGMA quick_check(1)", -1, &st, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(st);
  // The check reports its findings as rows, so no row at all means that it could not run; the
  // result code then tells damage from a passing failure.
  if (rc != SQLITE_ROW) {
    why = Reason(_db);
    sqlite3_finalize(st);
    return IsDamageCode(rc) ? OpenResult::Damaged : OpenResult::Failed;
  }
  std::string res = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  sqlite3_finalize(st);
  if (res != "ok") {
    why = "integrity check: " + res;
    return OpenResult::Damaged;
  }
  if (OpenResult ours = CheckOurs(why); ours != OpenResult::Ok) return ours;
  if (_kind != Store::Kind::Obscured) return OpenResult::Ok;

  // A new file has no tables yet, and preparing a query on a missing table is an error, so
  // existence is asked first.
  auto tableExists = [&](const char* name) {
    sqlite3_stmt* q = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(_db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1", -1, &q, nullptr) ==
        SQLITE_OK) {
      sqlite3_bind_text(q, 1, name, -1, SQLITE_STATIC);
      found = sqlite3_step(q) == SQLITE_ROW;
    }
    sqlite3_finalize(q);
    return found;
  };
  if (tableExists("meta")) {
    sqlite3_stmt* q = nullptr;
    bool match = false, present = false;
    if (sqlite3_prepare_v2(_db, "SELECT v FROM meta WHERE k=1", -1, &q, nullptr) == SQLITE_OK &&
        sqlite3_step(q) == SQLITE_ROW) {
      present = true;
      unsigned char expect[Keys::kCheckBytes];
      _keys->Check(expect);
      // The length is compared first, since sodium_memcmp reads kCheckBytes bytes from both sides
      // and a shorter blob would be read past its end.
      match = sqlite3_column_bytes(q, 0) == Keys::kCheckBytes &&
              sodium_memcmp(sqlite3_column_blob(q, 0), expect, Keys::kCheckBytes) == 0;
    }
    sqlite3_finalize(q);
    if (present && !match) {
      why = "it was written with another key file";
      return OpenResult::Damaged;
    }
    if (present) return OpenResult::Ok;
  }
  // Without a key check the file is accepted only if it has no records. That covers a new file and
  // one whose creation stopped between making the tables and storing the check; TryOpen then adds
  // it.
  if (tableExists("kv")) {
    sqlite3_stmt* q = nullptr;
    bool rows = sqlite3_prepare_v2(_db, "SELECT 1 FROM kv LIMIT 1", -1, &q, nullptr) == SQLITE_OK &&
                sqlite3_step(q) == SQLITE_ROW;
    sqlite3_finalize(q);
    if (rows) {
      why = "it has records but no key check";
      return OpenResult::Damaged;
    }
  }
  return OpenResult::Ok;
}

// Opens both connections and prepares their statements, with the reading connection first because
// it does the checks and creates the tables. On failure it returns with whatever is open so far;
// Open calls Close to release that.
Database::OpenResult Database::TryOpen(std::string& why) {
  // With NOMUTEX SQLite does not lock the connection itself, so no two threads may use the same
  // connection at once.
  int rc =
      sqlite3_open_v2(_path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite normally hands out a connection even when opening fails, and it carries the message.
    // It is null only when there was no memory for it.
    why = _db ? Reason(_db) : sqlite3_errstr(rc);
    return IsDamageCode(rc) && fs::exists(_path) ? OpenResult::Damaged : OpenResult::Failed;
  }
  sqlite3_extended_result_codes(_db, 1);
  // Waits up to 2000 ms for another connection's lock before giving up with SQLITE_BUSY.
  sqlite3_busy_timeout(_db, 2000);

  OpenResult check = CheckExisting(why);
  if (check != OpenResult::Ok) return check;

  // The file passed its checks: from here on it may be written.
  sqlite3_stmt* st = nullptr;
  std::string mode;
  if (sqlite3_prepare_v2(_db, "PRAGMA journal_mode=WAL", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW) {
    mode = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  }
  sqlite3_finalize(st);
  if (mode != "wal") {
    why = "cannot use write-ahead logging: " + Reason(_db);
    return OpenResult::Failed;
  }
  // FULL syncs the log at each commit. Automatic checkpoints are off so that a commit does not pay
  // for one; MaybeCheckpoint runs them.
  if (!Exec(_db, "PRAGMA synchronous=FULL; PRAGMA wal_autocheckpoint=0;")) {
    why = Reason(_db);
    return OpenResult::Failed;
  }
  const int32_t ourId = _kind == Store::Kind::Obscured ? kAppIdObscured : kAppIdPlain;
  if (_appId != ourId && !Exec(_db, ("PRAGMA application_id=" + std::to_string(ourId)).c_str())) {
    why = Reason(_db);
    return OpenResult::Failed;
  }
  const bool obscured = _kind == Store::Kind::Obscured;
  // The plain value column has no declared type, so SQLite keeps integers, floats and text as they
  // were bound instead of converting them.
  const char* schema = obscured ? "CREATE TABLE IF NOT EXISTS kv(id BLOB PRIMARY KEY, v BLOB NOT NULL) WITHOUT ROWID;"
                                  "CREATE TABLE IF NOT EXISTS meta(k INTEGER PRIMARY KEY, v BLOB NOT NULL);"
                                : "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, type INTEGER NOT NULL, value) "
                                  "WITHOUT ROWID;"
                                  "CREATE TABLE IF NOT EXISTS meta(k INTEGER PRIMARY KEY, v BLOB NOT NULL);";
  if (!Exec(_db, schema)) {
    why = Reason(_db);
    return IsDamageCode(sqlite3_errcode(_db)) ? OpenResult::Damaged : OpenResult::Failed;
  }
  if (obscured) {
    unsigned char check[Keys::kCheckBytes];
    _keys->Check(check);
    sqlite3_stmt* ins = nullptr;
    // IGNORE keeps a check that is already there; CheckExisting has found it to match this key.
    bool ok =
        sqlite3_prepare_v2(_db, "INSERT OR IGNORE INTO meta(k, v) VALUES(1, ?1)", -1, &ins, nullptr) == SQLITE_OK &&
        sqlite3_bind_blob(ins, 1, check, Keys::kCheckBytes, SQLITE_TRANSIENT) == SQLITE_OK &&
        sqlite3_step(ins) == SQLITE_DONE;
    sqlite3_finalize(ins);
    if (!ok) {
      why = Reason(_db);
      return OpenResult::Failed;
    }
  }
  bool ok = obscured
                ? Prepare(_db, "SELECT v FROM kv WHERE id=?1", &_stGet) && Prepare(_db, "SELECT id, v FROM kv", &_stAll)
                : Prepare(_db, "SELECT type, value FROM kv WHERE key=?1", &_stGet) &&
                      Prepare(_db, "SELECT key, type, value FROM kv", &_stAll);
  if (!ok) {
    // A database of some other layout under our name (SQLite's plain error: no such column).
    why = "unexpected layout: " + Reason(_db);
    return (sqlite3_errcode(_db) & 0xff) == SQLITE_ERROR ? OpenResult::Damaged : OpenResult::Failed;
  }

  // No create flag: the file must exist by now. WAL mode is recorded in the file, but the settings
  // below belong to a connection and have to be repeated for this one.
  rc = sqlite3_open_v2(_path.c_str(), &_syncDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK ||
      !Exec(_syncDb, "PRAGMA busy_timeout=2000; PRAGMA synchronous=FULL; PRAGMA wal_autocheckpoint=0;")) {
    why = _syncDb ? Reason(_syncDb) : sqlite3_errstr(rc);
    return OpenResult::Failed;
  }
  ok = (obscured ? Prepare(_syncDb, "INSERT OR REPLACE INTO kv(id, v) VALUES(?1, ?2)", &_stPut)
                 : Prepare(_syncDb, "INSERT OR REPLACE INTO kv(key, type, value) VALUES(?1, ?2, ?3)", &_stPut)) &&
       Prepare(_syncDb, obscured ? "DELETE FROM kv WHERE id=?1" : "DELETE FROM kv WHERE key=?1", &_stDel) &&
       Prepare(_syncDb, "INSERT OR REPLACE INTO meta(k, v) VALUES(2, ?1)", &_stPos);
  if (!ok) {
    why = Reason(_syncDb);
    return OpenResult::Failed;
  }
  return OpenResult::Ok;
}

// Makes at most two attempts. Damage in the first moves the file aside and the second starts on a
// new one; Failed, or damage again, ends in Refuse. keys is used only for an obscured store.
bool Database::Open(const fs::path& path, const Keys* keys, const SetAside& setAside, Store::OpenFailure& failure) {
  Close();
  _path = path;
  _keys = keys;
  _checkpointedAt = 0;
  const fs::path wal = _path.string() + "-wal", shm = _path.string() + "-shm";
  // SQLite follows links and would wait on a FIFO, so it is only given regular files. A -wal or
  // -shm that is something else is none of the store's: it is kept aside.
  for (const fs::path& side : {wal, shm}) {
    if (Inspect(side) != Entry::Other) continue;
    auto kept = MoveAside(side);
    if (!kept) {
      return Refuse(failure, Store::OpenError::CannotOpen,
                    _name + ": " + Quote(side.string()) +
                        " is not a regular file and could not be moved aside: " + std::strerror(errno));
    }
    Log::Warning(_name + ": " + Quote(side.string()) + " is not a regular file; kept it as " + Quote(kept->string()));
  }
  // SQLite makes the -wal and -shm files as it opens; a failed open takes away those it made.
  std::error_code ec;
  // Noted before SQLite touches anything, because the cleanup below may remove only files that
  // were not there before.
  const bool hadWal = Inspect(wal) != Entry::Missing, hadShm = Inspect(shm) != Entry::Missing;
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string why;
    // Something other than a regular file keeps this value, so it is moved aside like a damaged
    // database without SQLite ever opening it.
    OpenResult r = OpenResult::Damaged;
    if (Inspect(_path) == Entry::Other) {
      why = "it is not a regular file";  // a link, a FIFO, a directory in place of the database
    } else {
      r = TryOpen(why);
    }
    if (r == OpenResult::Ok) return true;
    Close();
    if (r == OpenResult::Failed || attempt > 0) {
      // A -wal with content may hold commits and stays, even if it is new. The -shm is only an
      // index that SQLite can rebuild from the log.
      if (!hadWal && Inspect(wal) == Entry::Regular && fs::file_size(wal, ec) == 0) fs::remove(wal, ec);
      if (!hadShm && Inspect(shm) == Entry::Regular) fs::remove(shm, ec);
      return Refuse(failure, Store::OpenError::CannotOpen,
                    _name + ": cannot open " + Quote(_path.string()) + ": " + why);
    }
    // Damaged: keep the file (its WAL and unapplied redo records with it) under a new name, then
    // start afresh.
    auto kept = MoveAside(_path);
    if (!kept) {
      return Refuse(failure, Store::OpenError::CannotOpen,
                    _name + ": " + Quote(_path.string()) + " is unreadable (" + why +
                        ") and could not be moved aside: " + std::strerror(errno));
    }
    // SQLite looks for a log under the database's name plus "-wal", so if the database is now X
    // its log becomes X-wal and the two still belong together. If that name is taken, the log is
    // moved aside by itself; it must not stay beside the new database.
    if (Inspect(wal) != Entry::Missing && !RenameNoReplace(wal, kept->string() + "-wal")) MoveAside(wal);
    fs::remove(shm, ec);
    // The caller learns the new name here and can stop the opening by returning false; Open then
    // returns without filling in failure itself.
    if (!setAside(*kept)) return false;
    // Renames are sure to survive a power failure only once the directory has been synced.
    FsyncDir(_path.parent_path());
    Log::Warning(_name + ": " + Quote(_path.string()) + " could not be read (" + why + "); kept it as " +
                 Quote(kept->string()) + " and started on defaults");
  }
  return false;
}

// Statements are finalized before the connections they belong to. Each step accepts null and
// leaves null behind, so Close may be called on a partly opened database or twice in a row.
void Database::Close() {
  for (sqlite3_stmt** st : {&_stGet, &_stAll, &_stPut, &_stDel, &_stPos}) {
    sqlite3_finalize(*st);
    *st = nullptr;
  }
  if (_syncDb) sqlite3_close_v2(_syncDb);
  _syncDb = nullptr;
  if (_db) sqlite3_close_v2(_db);
  _db = nullptr;
}

// ---- reading -----------------------------------------------------------------------------------

Database::Row Database::Get(std::string_view rid, std::string& stored) {
  const bool obscured = _kind == Store::Kind::Obscured;
  BindRid(_stGet, obscured, rid);
  Row result = Row::Missing;
  int rc = sqlite3_step(_stGet);
  if (rc == SQLITE_ROW) {
    if (obscured) {
      BlobBytes(_stGet, 0, stored);
    } else {
      // An unknown type leaves stored empty, yet the result is still Found.
      PlainRowBytes(_stGet, 0, stored);
    }
    result = Row::Found;
  } else if (rc != SQLITE_DONE) {
    result = Row::Failed;
  }
  // Until it is reset the statement keeps its read transaction open, which would hold back
  // checkpoints. Clearing the bindings drops the pointer into the caller's rid.
  sqlite3_reset(_stGet);
  sqlite3_clear_bindings(_stGet);
  return result;
}

// Both buffers are reused for the next row, so the views passed to fn are valid only during that
// call. fn may call Get, which has its own statement, but not ForEachRow or Close, which would
// disturb _stAll.
void Database::ForEachRow(const std::function<void(std::string_view rid, std::string_view stored)>& fn) {
  const bool obscured = _kind == Store::Kind::Obscured;
  std::string rid, stored;
  while (sqlite3_step(_stAll) == SQLITE_ROW) {
    BlobBytes(_stAll, 0, rid);
    if (obscured) {
      BlobBytes(_stAll, 1, stored);
    } else {
      PlainRowBytes(_stAll, 1, stored);
    }
    fn(rid, stored);
  }
  sqlite3_reset(_stAll);
}

const char* Database::ReadError() const { return sqlite3_errmsg(_db); }

// ---- committing (the syncer's connection) ------------------------------------------------------

bool Database::ReadRedoPosition(uint32_t& gen, uint64_t& off) {
  gen = 0;
  off = 0;
  sqlite3_stmt* q = nullptr;
  bool ok = sqlite3_prepare_v2(_db, "SELECT v FROM meta WHERE k=2", -1, &q, nullptr) == SQLITE_OK;
  // 12 bytes are 4 for gen and 8 for off, as StorePosition writes them. Without such a row both
  // stay 0.
  if (ok && sqlite3_step(q) == SQLITE_ROW && sqlite3_column_bytes(q, 0) == 12) {
    const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(q, 0));
    gen = GetU32(p);
    off = GetU64(p + 4);
  }
  sqlite3_finalize(q);
  return ok;
}

// IMMEDIATE takes the write lock now, so waiting for another writer happens here and not halfway
// through the changes.
bool Database::Begin() { return Exec(_syncDb, "BEGIN IMMEDIATE"); }

// Writes or erases one row. Erasing a row that does not exist succeeds as well, and a put replaces
// the old row, so applying the same change twice gives the same result.
bool Database::Apply(std::string_view rid, bool erase, std::string_view value) {
  sqlite3_stmt* st = erase ? _stDel : _stPut;
  if (_kind == Store::Kind::Obscured) {
    BindRid(st, true, rid);
    if (!erase) sqlite3_bind_blob(st, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
  } else {
    BindRid(st, false, rid);
    Value v;
    if (!erase) {
      if (!DecodePlain(value, v)) {
        // rid is already bound by pointer and must be released on this early return too. Returning
        // true lets the rest of the commit go on.
        sqlite3_clear_bindings(st);
        return true;  // nothing sensible to store; skip it
      }
      sqlite3_bind_int(st, 2, v.tag);
      if (v.tag == kTagInt) {
        sqlite3_bind_int(st, 3, v.i);
      } else if (v.tag == kTagFloat) {
        sqlite3_bind_double(st, 3, v.f);
      } else {
        // v goes out of scope before the statement runs, so SQLite has to make its own copy of the
        // text here.
        sqlite3_bind_text(st, 3, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT);
      }
    }
  }
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  return rc == SQLITE_DONE;
}

// Writes the lowest byte first whatever the machine's own order: gen 258 becomes 2, 1, 0, 0 and
// off 300 becomes 44, 1 and six zeros. Called between Begin and End, it commits together with the
// rows, so after a crash the position fits what the tables hold.
bool Database::StorePosition(uint32_t gen, uint64_t off) {
  unsigned char pos[12];
  for (int i = 0; i < 4; ++i) pos[i] = static_cast<unsigned char>(gen >> (8 * i));
  for (int i = 0; i < 8; ++i) pos[4 + i] = static_cast<unsigned char>(off >> (8 * i));
  sqlite3_bind_blob(_stPos, 1, pos, sizeof pos, SQLITE_STATIC);
  int rc = sqlite3_step(_stPos);
  sqlite3_reset(_stPos);
  sqlite3_clear_bindings(_stPos);
  return rc == SQLITE_DONE;
}

bool Database::End() { return Exec(_syncDb, "COMMIT"); }

void Database::Failed() {
  _syncError = Reason(_syncDb);  // before the rollback replaces the connection's message
  Exec(_syncDb, "ROLLBACK");
}

// With the last checkpoint at 512, a durable count of 700 does nothing (188 is below 256) and 768
// triggers one. PASSIVE copies what it can without waiting for readers or writers. If it fails,
// the mark stays and the next call tries again.
void Database::MaybeCheckpoint(uint64_t durable) {
  if (durable - _checkpointedAt < kCheckpointEvery) return;
  if (sqlite3_wal_checkpoint_v2(_syncDb, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) == SQLITE_OK)
    _checkpointedAt = durable;
}

}  // namespace engine::storage
