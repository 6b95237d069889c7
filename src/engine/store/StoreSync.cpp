// Bringing SQLite up to date: opening a store (key file, redo log, database, replay, syncer),
// committing the pending writes (the syncer's work), the save state, and closing.
#include <sodium.h>

#include "engine/core/Log.h"
#include "engine/store/Failure.h"
#include "engine/store/Files.h"
#include "engine/store/StoreImpl.h"

namespace engine {
namespace fs = std::filesystem;
using namespace storage;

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

// Replays the records of both log slots that SQLite does not hold yet, then empties the logs.
bool Store::Impl::Replay() {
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
bool Store::Impl::ApplyPending() {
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

// Caller holds the mutex. `reason`: why writes are not being saved (when they are not).
void Store::Impl::UpdateState(const std::string& reason) {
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

}  // namespace engine
