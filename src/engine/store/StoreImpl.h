#pragma once
// What a Store is made of, shared by its two sides: the caller's (StoreAccess.cpp: reads, writes,
// the dump) and the one that brings SQLite up to date (StoreSync.cpp: opening and replaying,
// committing, closing).
#include <atomic>
#include <filesystem>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/store/Database.h"
#include "engine/store/Keys.h"
#include "engine/store/Pending.h"
#include "engine/store/Records.h"
#include "engine/store/RedoLog.h"
#include "engine/store/Store.h"
#include "engine/store/Syncer.h"

namespace engine {

struct Store::Impl {
  explicit Impl(Kind k) : kind(k), name(k == Kind::Obscured ? "store" : "plain store"), database(k, name) {}

  Kind kind;
  std::string name;  // starts log lines
  std::filesystem::path dir, dbPath;

  // Guards the reading connection, the redo log and the pending writes.
  std::mutex mutex;
  storage::Keys keys;
  storage::Database database;
  storage::RedoLog redo;
  storage::PendingWrites pending;
  uint64_t lastSeq = 0;     // sequence number of the last write
  uint64_t appliedSeq = 0;  // last write committed to SQLite
  std::vector<unsigned char> plainBuf, sealBuf;
  std::string plainText, rowBuf;
  std::set<std::string, std::less<>> warnedKeys;
  bool warnedNotOpen = false;
  WriteListener listener;
  OpenFailure failure;  // why the last open failed

  // The syncer's side (one thread at a time: the opener, then the syncer, then Close).
  storage::Syncer syncer;
  std::vector<storage::Applied> applyBatch;  // reused from one commit to the next (its strings keep capacity)

  // Writes at risk, guarded by the mutex: some pending writes are not in the redo log (it could
  // not be written), or commits to SQLite fail. Either way the writes stay pending, reads return
  // them and the syncer keeps trying.
  bool unlogged = false;
  bool commitFailing = false;
  std::atomic<SaveState> state{SaveState::Saving};

  // ---- StoreSync.cpp ---------------------------------------------------------------------------
  bool Open(const std::filesystem::path& dir);
  void Close();
  bool Replay();
  bool ApplyPending();
  void UpdateState(const std::string& reason);

  // ---- StoreAccess.cpp -------------------------------------------------------------------------
  std::string_view Rid(std::string_view key, unsigned char id[storage::Keys::kIdBytes]) const;
  bool Unseal(std::string_view rid, const void* bytes, size_t n, storage::Value& v, std::string_view& name);
  void WarnOnce(std::string_view key, const std::string& line);
  bool DecodeStored(std::string_view key, std::string_view rid, const void* bytes, size_t n, storage::Value& v);
  std::optional<storage::Value> Read(std::string_view key);
  bool Append(std::string_view rid, bool erase, std::string_view value, std::string_view key);
  bool Write(std::string_view key, const storage::Value& v);
  void Delete(std::string_view key);
  bool RowExists(std::string_view rid);
  nlohmann::json DumpAll();
};

}  // namespace engine
