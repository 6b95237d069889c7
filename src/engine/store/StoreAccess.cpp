// A store seen from the caller's thread: reads (the pending writes first, then SQLite), writes
// (sealed, logged, noted as pending), deletes and the dump.
#include <sodium.h>

#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/store/StoreImpl.h"

namespace engine {
using namespace storage;

std::string_view Store::Impl::Rid(std::string_view key, unsigned char id[Keys::kIdBytes]) const {
  if (kind != Kind::Obscured) return key;
  keys.RowId(key, id);
  return std::string_view(reinterpret_cast<const char*>(id), Keys::kIdBytes);
}

// Opens a sealed record. `name` points into plainBuf (valid until the next record is sealed or
// opened).
bool Store::Impl::Unseal(std::string_view rid, const void* bytes, size_t n, Value& v, std::string_view& name) {
  return keys.Unseal(reinterpret_cast<const unsigned char*>(rid.data()), bytes, n, plainBuf) &&
         DecodeRecord(plainBuf.data(), plainBuf.size(), v, name);
}

void Store::Impl::WarnOnce(std::string_view key, const std::string& line) {
  if (warnedKeys.find(key) != warnedKeys.end()) return;
  warnedKeys.emplace(key);
  Log::Warning(line);
}

// Turns a row's stored bytes into a value; false (with a warning) when it fails its check.
bool Store::Impl::DecodeStored(std::string_view key, std::string_view rid, const void* bytes, size_t n, Value& v) {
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
std::optional<Value> Store::Impl::Read(std::string_view key) {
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
bool Store::Impl::Append(std::string_view rid, bool erase, std::string_view value, std::string_view key) {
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

bool Store::Impl::Write(std::string_view key, const Value& v) {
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

void Store::Impl::Delete(std::string_view key) {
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
bool Store::Impl::RowExists(std::string_view rid) {
  if (const Pending* p = pending.Find(rid)) return !p->erase;
  return database.Get(rid, rowBuf) == Database::Row::Found;
}

nlohmann::json Store::Impl::DumpAll() {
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

}  // namespace engine
