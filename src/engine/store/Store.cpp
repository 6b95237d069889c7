// Persistent key-value store over SQLite: the public calls and how the parts fit together.
//
//   Keys       (Keys.cpp)      the per-install key file, row ids, sealing
//   Database   (Database.cpp)  the SQLite file: checks at open, damaged files set aside, rows
//   RedoLog    (RedoLog.cpp)   the two log slots every write is appended to before it returns
//   Pending    (Pending.cpp)   the writes not yet in SQLite, which reads consult first
//   Syncer     (SyncerThread.cpp)  commits the pending writes in the background
//   Files      (FilesPosix.cpp)    the platform's file operations: rename, directory sync, lock
//
// Durability: a write must survive a killed process as soon as the setter returns, and a power
// loss within 250 ms, while costing the caller's (main) thread well under a millisecond. A SQLite
// commit costs about ten system calls even without fsync (locks on the -shm file, frame writes),
// which on a thread that has just slept a frame comes to ~0.15 ms; with fsync the tail reaches
// 15 ms. So a setter seals the record, appends it to the redo log with one pwrite(2) and notes it
// in the pending writes; nothing else is on its path. The syncer takes the pending writes and
// commits them to SQLite in one transaction on its own connection, with the redo position they
// reach stored in the same transaction; then it publishes the durable count and drops the applied
// entries. Time from a write to the disk: a few ms (the bench measures it).
//
// Recovery: at open, the records of both log slots past the stored redo position are replayed
// into SQLite before anything else, then the slots are emptied. Close() applies what is left,
// syncs, empties the log and closes. The log is locked so that one process owns the store.
#include "engine/store/Store.h"

#include <SDL.h>
#include <sodium.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "engine/core/Log.h"
#include "engine/store/Database.h"
#include "engine/store/Failure.h"
#include "engine/store/Files.h"
#include "engine/store/Keys.h"
#include "engine/store/Pending.h"
#include "engine/store/Records.h"
#include "engine/store/RedoLog.h"
#include "engine/store/Syncer.h"

namespace engine {
namespace fs = std::filesystem;
using namespace storage;

struct Store::Impl {
  explicit Impl(Kind k) : kind(k), name(k == Kind::Obscured ? "store" : "plain store"), database(k, name) {}

  Kind kind;
  std::string name;
  fs::path dir, dbPath;

  // Guards the reading connection, the redo log and the pending writes.
  std::mutex mutex;
  Keys keys;
  Database database;
  RedoLog redo;
  PendingWrites pending;
  uint64_t lastSeq = 0;     // sequence number of the last write
  uint64_t appliedSeq = 0;  // last write committed to SQLite
  std::vector<unsigned char> plainBuf, sealBuf;
  std::string plainText, rowBuf;
  std::set<std::string, std::less<>> warnedKeys;
  bool warnedNotOpen = false;
  WriteListener listener;
  OpenFailure failure;  // why the last open failed

  // The syncer's side (one thread at a time: the opener, then the syncer, then Close).
  Syncer syncer;
  std::vector<Applied> applyBatch;  // reused from one commit to the next (its strings keep capacity)

  // Writes at risk, guarded by the mutex: some pending writes are not in the redo log (it could
  // not be written), or commits to SQLite fail. Either way the writes stay pending, reads return
  // them and the syncer keeps trying.
  bool unlogged = false;
  bool commitFailing = false;
  std::atomic<SaveState> state{SaveState::Saving};

  // Caller holds the mutex. `reason`: why writes are not being saved (when they are not).
  void UpdateState(const std::string& reason) {
    const SaveState now = unlogged || commitFailing ? SaveState::CannotSave : SaveState::Saving;
    if (now == state.load()) return;
    state.store(now);
    if (now == SaveState::CannotSave) {
      Log::Error(name + ": progress cannot be saved: " + reason +
                 "; the writes are kept and retried until they are saved");
    } else {
      Log::Info(name + ": every write is saved again");
    }
  }

  bool Open(const fs::path& dir);
  void Close();

  // ---- records (caller's thread) -------------------------------------------------------------

  std::string_view Rid(std::string_view key, unsigned char id[Keys::kIdBytes]) const {
    if (kind != Kind::Obscured) return key;
    keys.RowId(key, id);
    return std::string_view(reinterpret_cast<const char*>(id), Keys::kIdBytes);
  }

  // Opens a sealed record. `name` points into plainBuf (valid until the next record is sealed or
  // opened).
  bool Unseal(std::string_view rid, const void* bytes, size_t n, Value& v, std::string_view& name) {
    return keys.Unseal(reinterpret_cast<const unsigned char*>(rid.data()), bytes, n, plainBuf) &&
           DecodeRecord(plainBuf.data(), plainBuf.size(), v, name);
  }

  void WarnOnce(std::string_view key, const std::string& line) {
    if (warnedKeys.find(key) != warnedKeys.end()) return;
    warnedKeys.emplace(key);
    Log::Warning(line);
  }

  // Turns a row's stored bytes into a value; false (with a warning) when it fails its check.
  bool DecodeStored(std::string_view key, std::string_view rid, const void* bytes, size_t n, Value& v) {
    if (kind == Kind::Obscured) {
      std::string_view stored;
      if (Unseal(rid, bytes, n, v, stored) && stored == key) return true;
      WarnOnce(key,
               name + ": the record of " + Quote(key) + " failed its check (edited or damaged); reading the default");
      return false;
    }
    return DecodePlain(std::string_view(static_cast<const char*>(bytes), n), v);
  }

  // Reads the record of `key`; nullopt when missing or when it fails its check.
  std::optional<Value> Read(std::string_view key) {
    std::lock_guard<std::mutex> lk(mutex);
    if (!database.IsOpen()) return std::nullopt;
    unsigned char id[Keys::kIdBytes];
    const std::string_view rid = Rid(key, id);
    Value v;
    if (const Pending* p = pending.Find(rid)) {
      if (p->erase || !DecodeStored(key, rid, p->value.data(), p->value.size(), v)) return std::nullopt;
      return v;
    }
    switch (database.Get(rid, rowBuf)) {
      case Database::Row::Found:
        if (DecodeStored(key, rid, rowBuf.data(), rowBuf.size(), v)) return v;
        return std::nullopt;
      case Database::Row::Failed:
        WarnOnce(key, name + ": cannot read " + Quote(key) + ": " + database.ReadError() + "; reading the default");
        return std::nullopt;
      case Database::Row::Missing:
        break;
    }
    return std::nullopt;
  }

  // Logs one write and notes it as pending. A write the log cannot take (a full disk) is kept
  // pending all the same: the next write that can be logged re-logs it, and the syncer commits it.
  // Caller holds the mutex.
  bool Append(std::string_view rid, bool erase, std::string_view value, std::string_view key) {
    int err = 0;
    const RedoLog::Appended logged = redo.Append(rid, erase, value, key, appliedSeq == lastSeq, pending, err);
    if (logged == RedoLog::Appended::TooLarge) return false;
    ++lastSeq;
    pending.Put(rid, lastSeq, erase, value);
    syncer.Written(lastSeq);
    if (logged == RedoLog::Appended::Failed) {
      unlogged = true;
      UpdateState("cannot write " + Quote(dbPath.string() + ".redo") + ": " + std::strerror(err));
    } else if (unlogged) {
      unlogged = false;  // a write logged after a failed one carried every pending write with it
      UpdateState({});
    }
    return true;
  }

  bool Write(std::string_view key, const Value& v) {
    {
      std::lock_guard<std::mutex> lk(mutex);
      if (!database.IsOpen()) {
        if (!warnedNotOpen) {
          Log::Error(name + " is not open; the write of " + Quote(key) + " was dropped");
          warnedNotOpen = true;
        }
        return false;
      }
      unsigned char id[Keys::kIdBytes];
      const std::string_view rid = Rid(key, id);
      std::string_view stored;
      if (kind == Kind::Obscured) {
        EncodeRecord(plainBuf, key, v);
        keys.Seal(id, plainBuf, sealBuf);
        sodium_memzero(plainBuf.data(), plainBuf.size());
        stored = std::string_view(reinterpret_cast<const char*>(sealBuf.data()), sealBuf.size());
      } else {
        EncodePlain(plainText, v);
        stored = plainText;
      }
      if (!Append(rid, false, stored, key)) return false;
      if (auto it = warnedKeys.find(key); it != warnedKeys.end()) warnedKeys.erase(it);
    }
    syncer.Nudge();
    if (listener) listener(key);
    return true;
  }

  void Delete(std::string_view key) {
    {
      std::lock_guard<std::mutex> lk(mutex);
      if (!database.IsOpen()) return;
      unsigned char id[Keys::kIdBytes];
      const std::string_view rid = Rid(key, id);
      // Also drops a stored record that failed its check.
      if (!RowExists(rid) || !Append(rid, true, {}, key)) return;
    }
    syncer.Nudge();
    if (listener) listener(key);
  }

  // Whether a row is held (pending or in SQLite). Caller holds the mutex.
  bool RowExists(std::string_view rid) {
    if (const Pending* p = pending.Find(rid)) return !p->erase;
    return database.Get(rid, rowBuf) == Database::Row::Found;
  }

  nlohmann::json DumpAll() {
    nlohmann::json out = nlohmann::json::object();
    std::lock_guard<std::mutex> lk(mutex);
    if (!database.IsOpen()) return out;
    int failed = 0;
    // Obscured: decode by the name inside each record, checked against the row id.
    auto addSealed = [&](std::string_view rid, const void* bytes, size_t n) {
      Value v;
      std::string_view stored;
      unsigned char expect[Keys::kIdBytes];
      if (rid.size() != Keys::kIdBytes || !Unseal(rid, bytes, n, v, stored)) {
        ++failed;
        return;
      }
      keys.RowId(stored, expect);
      if (sodium_memcmp(expect, rid.data(), Keys::kIdBytes) != 0) {
        ++failed;
        return;
      }
      out[std::string(stored)] = ToJson(v);
    };
    auto addPlain = [&](std::string_view rid, std::string_view bytes) {
      Value v;
      if (DecodePlain(bytes, v)) {
        out[std::string(rid)] = ToJson(v);
      } else {
        ++failed;
      }
    };
    database.ForEachRow([&](std::string_view rid, std::string_view bytes) {
      if (pending.Contains(rid)) return;  // a newer value is pending
      if (kind == Kind::Obscured) {
        addSealed(rid, bytes.data(), bytes.size());
      } else {
        addPlain(rid, bytes);
      }
    });
    for (const auto& [rid, p] : pending) {
      if (p.erase) continue;
      if (kind == Kind::Obscured) {
        addSealed(rid, p.value.data(), p.value.size());
      } else {
        Value v;
        if (DecodePlain(p.value, v)) out[rid] = ToJson(v);
      }
    }
    if (failed > 0) {
      Log::Warning(name + ": " + std::to_string(failed) + " record(s) failed their check and are left out of the dump");
    }
    return out;
  }

  // ---- applying writes to SQLite (opener / syncer thread) -----------------------------------

  // Replays the records of both log slots that SQLite does not hold yet, then empties the logs.
  bool Replay() {
    uint32_t doneGen, lastGen;
    uint64_t doneOff, lastEnd;
    std::vector<RedoLog::Record> todo;
    if (!database.ReadRedoPosition(doneGen, doneOff) || !redo.Recover(doneGen, doneOff, todo, lastGen, lastEnd))
      return false;
    if (!todo.empty()) {
      bool ok = database.Commit(lastGen, lastEnd, [&] {
        for (const RedoLog::Record& r : todo)
          if (!database.Apply(r.rid, r.erase, r.value)) return false;
        return true;
      });
      if (!ok) {
        Log::Error(name + ": cannot replay the redo log: " + database.SyncError());
        return false;
      }
      Log::Info(name + ": recovered " + std::to_string(todo.size()) + " write(s) from the redo log");
    }
    // The logs' content is in SQLite now (durably: the commit synced). Start over.
    return redo.Restart(doneGen);
  }

  // Commits everything written so far. Syncer thread (or Close when it is not running).
  bool ApplyPending() {
    size_t count = 0;
    uint64_t seq;
    uint32_t gen;
    uint64_t off;
    {
      std::lock_guard<std::mutex> lk(mutex);
      if (lastSeq == appliedSeq) return true;
      count = pending.CopyTo(applyBatch);
      seq = lastSeq;
      gen = redo.gen();
      off = redo.tail();
    }
    bool ok = database.Commit(gen, off, [&] {
      for (size_t i = 0; i < count; ++i)
        if (!database.Apply(applyBatch[i].rid, applyBatch[i].erase, applyBatch[i].value)) return false;
      return true;
    });
    if (!ok) {
      std::lock_guard<std::mutex> lk(mutex);
      commitFailing = true;
      UpdateState("cannot save to " + Quote(dbPath.string()) + ": " + database.SyncError());
      return false;
    }
    {
      std::lock_guard<std::mutex> lk(mutex);
      pending.DropApplied(applyBatch, count);
      appliedSeq = seq;
      commitFailing = false;
      if (appliedSeq == lastSeq) unlogged = false;  // nothing is at risk any more
      UpdateState({});
    }
    syncer.Durable(seq);
    return true;
  }
};

bool Store::Impl::Open(const fs::path& where) {
  failure = OpenFailure{};
  if (sodium_init() < 0) return Refuse(failure, OpenError::CannotOpen, "store: the crypto library could not start");
  std::error_code ec;
  fs::create_directories(where, ec);
  if (!fs::is_directory(where, ec)) {
    return Refuse(failure, OpenError::DirectoryUnusable,
                  name + ": save directory " + Quote(where.string()) + " cannot be used");
  }
  std::unique_lock<std::mutex> lk(mutex);
  dir = where;
  dbPath = dir / (kind == Kind::Obscured ? kObscuredFile : kPlainFile);
  warnedKeys.clear();
  pending.Clear();
  pending.Reserve();
  plainBuf.reserve(512);
  sealBuf.reserve(512 + 64);
  plainText.reserve(256);
  rowBuf.reserve(1024);  // a row read from SQLite is copied here: room for any of the game's values
  warnedNotOpen = unlogged = commitFailing = false;
  state = SaveState::Saving;
  lastSeq = appliedSeq = 0;
  syncer.ResetCounts();
  auto fail = [&] {
    database.Close();
    redo.Close();
    keys.Wipe();
    return false;
  };
  if (kind == Kind::Obscured && !keys.LoadOrCreate(dir, failure)) return fail();
  if (!redo.Open(dbPath, name, failure)) return fail();
  if (!database.Open(
          dbPath, &keys, [this](const fs::path& kept) { return redo.MoveWith(kept, failure); }, failure))
    return fail();
  lk.unlock();
  if (!Replay()) {
    Refuse(failure, OpenError::CannotOpen, name + ": cannot recover " + Quote(dbPath.string() + ".redo"));
    lk.lock();
    return fail();
  }
  FsyncDir(dir);
  syncer.Start([this] {
    if (!ApplyPending()) return false;
    database.MaybeCheckpoint(syncer.durable());
    return true;
  });
  return true;
}

void Store::Impl::Close() {
  if (!database.IsOpen()) return;
  syncer.Stop();
  const bool applied = ApplyPending();
  std::lock_guard<std::mutex> lk(mutex);
  if (applied && appliedSeq == lastSeq) {
    redo.Truncate();  // everything is in SQLite
  } else {
    Log::Error(name + ": the last " + std::to_string(lastSeq - appliedSeq) + " write(s) could not be saved: " +
               database.SyncError() + (unlogged ? "; some of them are lost" : "; the redo log keeps them"));
  }
  database.Close();
  redo.Close();
  pending.Clear();
  keys.Wipe();
}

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

namespace {
Store::OpenFailure lastOpenAllFailure;
}

bool Store::OpenAll(const fs::path& dir) {
  // Both or neither, always in this order: a copy that keeps one store after failing on the
  // other could leave two copies started together holding one each, and both would refuse.
  lastOpenAllFailure = OpenFailure{};
  if (!Main().Open(dir)) {
    lastOpenAllFailure = Main().openFailure();
    return false;
  }
  if (!Plain().Open(dir)) {
    lastOpenAllFailure = Plain().openFailure();
    Main().Close();
    return false;
  }
  return true;
}

const Store::OpenFailure& Store::LastOpenFailure() { return lastOpenAllFailure; }

std::string Store::OpenAllFailureText(const fs::path& dir) {
  const std::string where = dir.string();
  switch (lastOpenAllFailure.error) {
    case OpenError::InUse:
      return "the saved game in " + where + " is in use by another copy of the game";
    case OpenError::CannotOpen:
      return "the saved game in " + where + " cannot be opened (" + lastOpenAllFailure.message +
             "); its files were left as they were";
    case OpenError::DirectoryUnusable:
    case OpenError::None:
      break;
  }
  return "cannot use the save directory " + where;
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
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local" / "share" / "flingbody";
  return fs::current_path() / "flingbody-save";
}

bool Store::Open(const fs::path& dir) {
  Close();
  return _impl->Open(dir);
}

void Store::Close() { _impl->Close(); }

const Store::OpenFailure& Store::openFailure() const { return _impl->failure; }

bool Store::IsOpen() const { return _impl->database.IsOpen(); }

fs::path Store::FilePath() const { return _impl->database.IsOpen() ? _impl->dbPath : fs::path(); }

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
  if (!_impl->database.IsOpen()) return;
  if (!_impl->syncer.WaitDurable(std::chrono::seconds(10)))
    Log::Error(_impl->name + ": writes could not be made durable within 10 s");
}

Store::SaveState Store::saveState() const { return _impl->state.load(); }

uint64_t Store::WrittenCount() const { return _impl->syncer.written(); }
uint64_t Store::DurableCount() const { return _impl->syncer.durable(); }

void Store::SetWriteListener(WriteListener l) { _impl->listener = std::move(l); }

}  // namespace engine
