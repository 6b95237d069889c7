#include "engine/store/RedoLog.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/store/Failure.h"
#include "engine/store/Files.h"
#include "engine/store/Records.h"

namespace engine::storage {
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kRedoMagic = 0x31524246;  // "FBR1"
constexpr size_t kRedoHeader = 12;           // magic, generation, body length
constexpr size_t kRedoCheck = 16;            // BLAKE2b-128 of header and body
constexpr uint32_t kMaxRedoBody = 64u << 20;
constexpr uint64_t kRedoRestartBytes = 256u << 10;  // log size that starts it over even while lagging
enum RedoOp : uint8_t { kOpPut = 1, kOpErase = 2 };

void RedoChecksum(const unsigned char* p, size_t n, unsigned char out[kRedoCheck]) {
  crypto_generichash(out, kRedoCheck, p, n, nullptr, 0);
}

}  // namespace

bool RedoLog::Open(const fs::path& db, const std::string& name, Store::OpenFailure& failure) {
  _name = name;
  _db = db;
  _path[0] = db.string() + ".redo";
  _path[1] = db.string() + ".redo2";
  for (int i = 0; i < 2; ++i) {
    _fd[i] = OpenRegular(_path[i], O_RDWR | O_CREAT);
    if (_fd[i] == kNotRegular) {
      // A link, a FIFO, a directory: nothing the store wrote. Keep it aside and start the slot.
      auto kept = MoveAside(_path[i]);
      if (kept) {
        Log::Warning(_name + ": " + Quote(_path[i].string()) + " is not a regular file; kept it as " +
                     Quote(kept->string()));
        _fd[i] = OpenRegular(_path[i], O_RDWR | O_CREAT);
      }
    }
    if (_fd[i] == kNotRegular) errno = EEXIST;
    if (_fd[i] < 0) {
      const int err = errno;
      Close();
      return Refuse(failure, Store::OpenError::CannotOpen,
                    _name + ": cannot open " + Quote(_path[i].string()) + ": " + std::strerror(err));
    }
  }
  if (!TryLock(_fd[0])) {
    Close();
    return Refuse(failure, Store::OpenError::InUse,
                  _name + ": " + Quote(db.parent_path().string()) + " is in use by another process");
  }
  _swapPending = false;
  _swapBase = 0;
  _burnt = 0;
  _buf.reserve(1024);
  return true;
}

void RedoLog::Close() {
  for (int& fd : _fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

bool RedoLog::HasContent() const {
  bool any = false;
  for (int fd : _fd) {
    struct stat st {};
    any |= ::fstat(fd, &st) == 0 && st.st_size > 0;
  }
  return any;
}

bool RedoLog::MoveWith(const fs::path& kept, Store::OpenFailure& failure) {
  if (!HasContent()) return true;
  Close();
  for (int i = 0; i < 2; ++i) {
    const fs::path to = kept.string() + (i == 0 ? ".redo" : ".redo2");
    if (!RenameNoReplace(_path[i], to)) MoveAside(_path[i]);
  }
  return Open(fs::path(_db), std::string(_name), failure);
}

uint32_t RedoLog::ParseSlot(const std::vector<unsigned char>& log, std::vector<Record>& recs) {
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

bool RedoLog::Recover(uint32_t doneGen, uint64_t doneOff, std::vector<Record>& todo, uint32_t& lastGen,
                      uint64_t& lastEnd) {
  std::vector<Record> recs[2];
  uint32_t gens[2];
  for (int i = 0; i < 2; ++i) {
    struct stat st {};
    if (::fstat(_fd[i], &st) != 0) return false;
    _read[i].resize(static_cast<size_t>(st.st_size));
    if (!_read[i].empty() &&
        ::pread(_fd[i], _read[i].data(), _read[i].size(), 0) != static_cast<ssize_t>(_read[i].size()))
      return false;
    gens[i] = ParseSlot(_read[i], recs[i]);
  }
  _readGen = std::max(gens[0], gens[1]);
  const int first = gens[0] <= gens[1] ? 0 : 1;
  lastGen = 0;
  lastEnd = 0;
  for (int i : {first, 1 - first}) {
    // Records up to the stored position of the same generation are in SQLite already; a log of
    // an older generation was applied entirely.
    for (const Record& r : recs[i]) {
      if (gens[i] < doneGen || (gens[i] == doneGen && r.end <= doneOff)) continue;
      todo.push_back(r);
      lastGen = gens[i];
      lastEnd = r.end;
    }
  }
  return true;
}

bool RedoLog::Restart(uint32_t doneGen) {
  for (int fd : _fd)
    if (::ftruncate(fd, 0) != 0) return false;
  for (auto& r : _read) std::vector<unsigned char>().swap(r);
  _gen = std::max(doneGen, _readGen) + 1;
  _slot = 0;
  _tail = 0;
  return true;
}

void RedoLog::Truncate() {
  for (int fd : _fd)
    if (::ftruncate(fd, 0) != 0) break;
}

void RedoLog::BuildRecord(std::vector<unsigned char>& out, uint32_t gen, bool erase, std::string_view rid,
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

RedoLog::Appended RedoLog::Append(std::string_view rid, bool erase, std::string_view value, std::string_view key,
                                  bool allApplied, const PendingWrites& pending, int& err) {
  if (3 + rid.size() + value.size() > kMaxRedoBody || rid.size() > 0xFFFF) {
    Log::Error(_name + ": the value of " + Quote(key) + " is too large to store");
    return Appended::TooLarge;
  }
  _buf.clear();
  // When everything written is in SQLite, the current slot starts over (nothing on it is needed
  // any more). When it has grown large while the syncer keeps lagging, or a write could not be
  // logged, the log moves to the other slot, first re-logging every write not yet applied: the
  // current slot is left untouched until that has returned, so a kill in between still finds
  // every write, and the other slot held nothing needed (its unapplied writes were re-logged when
  // we left it).
  const bool inPlace = _tail > 0 && allApplied;
  const bool swap = !inPlace && (_swapPending || _tail >= std::max<uint64_t>(kRedoRestartBytes, 2 * _swapBase));
  // A slot that starts over takes a generation never used before, not even by a write that failed
  // half-way: records such a write left behind can never continue the slot.
  const uint32_t gen = inPlace || swap ? std::max(_gen, _burnt) + 1 : _gen;
  const int slot = swap ? 1 - _slot : _slot;
  const uint64_t at = inPlace || swap ? 0 : _tail;
  if (swap) {
    for (const auto& [r, p] : pending)
      if (r != rid) BuildRecord(_buf, gen, p.erase, r, p.value);
  }
  BuildRecord(_buf, gen, erase, rid, value);
  if (!PwriteAll(_fd[slot], _buf.data(), _buf.size(), static_cast<off_t>(at))) {
    err = errno;
    // Take back what part of it was written (shrinking needs no room; where it fails, the burnt
    // generation keeps those bytes out of any later slot). The current slot is as it was; the
    // next write moves the log to the other slot with every write not yet applied, this one too.
    [[maybe_unused]] const int cut = ::ftruncate(_fd[slot], static_cast<off_t>(at));
    _burnt = std::max(_burnt, gen);
    _swapPending = true;
    return Appended::Failed;
  }
  _gen = gen;
  _slot = slot;
  _tail = at;
  _swapPending = false;
  if (inPlace || swap) _swapBase = _buf.size();  // what a move carried: grow past it first
  _tail += _buf.size();
  return Appended::Logged;
}

}  // namespace engine::storage
