// Persistent key-value store over SQLite: the public calls and how the parts fit together.
//
//   Store::Impl (StoreImpl.h) what a store is made of; StoreAccess.cpp reads and writes,
//               StoreSync.cpp opens, commits and closes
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

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/store/StoreImpl.h"

namespace engine {
namespace fs = std::filesystem;
using namespace storage;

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
