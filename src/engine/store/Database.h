#pragma once
// The SQLite side of a store: one file in WAL mode with two connections, one for the caller's
// reads and one for the syncer's commits (synchronous=FULL: a commit fsyncs the WAL).
//
// Obscured store: kv(id BLOB PRIMARY KEY, v BLOB) holds the sealed records by row id; meta holds
// the key check (k=1) and the redo position (k=2). Plain store: kv(key TEXT PRIMARY KEY, type
// INTEGER, value) and meta with the redo position.
//
// At open, before anything is written to an existing file, it is checked with
// PRAGMA quick_check and (obscured store) against the key check. A file that is not a database,
// is corrupt, or was written with another key file is renamed to `<file>.damaged-<UTC time>`
// (never replacing an existing name; its -wal and a non-empty redo log go with it) with a
// warning, and a fresh store starts on defaults. So is anything that is not a regular file (a
// link, a FIFO, a directory) and another program's database (another application id in the
// header, or tables and columns that are not the store's); a file of the store is marked with the
// store's application id.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "engine/store/Store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine::storage {

class Keys;

class Database {
 public:
  // Called after a damaged file was moved aside as `kept`, to move what belongs with it.
  using SetAside = std::function<bool(const std::filesystem::path& kept)>;

  Database(Store::Kind kind, std::string name) : _kind(kind), _name(std::move(name)) {}
  ~Database() { Close(); }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Opens the database at `path` (the obscured store checks it against `keys`).
  bool Open(const std::filesystem::path& path, const Keys* keys, const SetAside& setAside, Store::OpenFailure& failure);
  void Close();
  bool IsOpen() const { return _db != nullptr; }

  // ---- the reading connection (the caller serialises these) --------------------------------
  enum class Row { Found, Missing, Failed };
  // The row's value in the form of a pending write (sealed record, or tag | payload).
  Row Get(std::string_view rid, std::string& stored);
  // Every row, in the same form (`stored` empty for a plain row of unknown type).
  void ForEachRow(const std::function<void(std::string_view rid, std::string_view stored)>& fn);
  const char* ReadError() const;

  // ---- the syncer's connection (one thread at a time) ---------------------------------------
  // The redo position stored with the last commit.
  bool ReadRedoPosition(uint32_t& gen, uint64_t& off);
  // One durable transaction: the row changes, then the redo position (gen, off) they reach.
  template <class Each>
  bool Commit(uint32_t gen, uint64_t off, Each&& each) {
    if (Begin() && each() && StorePosition(gen, off) && End()) return true;
    Failed();
    return false;
  }
  bool Apply(std::string_view rid, bool erase, std::string_view value);
  // Why the last commit failed (SQLite's message and the operating system's reason).
  const char* SyncError() const { return _syncError.c_str(); }
  // Copies the WAL into the database now and then (PASSIVE).
  void MaybeCheckpoint(uint64_t durable);

 private:
  enum class OpenResult { Ok, Damaged, Failed };
  OpenResult TryOpen(std::string& why);
  OpenResult CheckExisting(std::string& why);
  OpenResult CheckOurs(std::string& why);
  bool Begin();
  bool StorePosition(uint32_t gen, uint64_t off);
  bool End();
  void Failed();  // notes why, then rolls back

  Store::Kind _kind;
  std::string _name;
  std::filesystem::path _path;
  const Keys* _keys = nullptr;
  sqlite3* _db = nullptr;  // the caller's connection (reads)
  sqlite3_stmt* _stGet = nullptr;
  sqlite3_stmt* _stAll = nullptr;
  sqlite3* _syncDb = nullptr;  // the syncer's connection (commits)
  sqlite3_stmt* _stPut = nullptr;
  sqlite3_stmt* _stDel = nullptr;
  sqlite3_stmt* _stPos = nullptr;
  uint64_t _checkpointedAt = 0;
  int32_t _appId = 0;  // the file's application id as found at open
  std::string _syncError;
};

}  // namespace engine::storage
