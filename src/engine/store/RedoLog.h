#pragma once
// The redo log: every write is appended here with one pwrite(2) before the setter returns, so a
// killed process loses nothing that returned (the bytes are in the kernel's page cache, which
// outlives the process); the syncer later commits the writes to SQLite together with the log
// position they reach.
//
// Record: magic, generation, body length (LE u32 each), body (op, row id length (u16), row id,
// value), 16-byte BLAKE2b of header and body. There are two log slots (`<db>.redo`,
// `<db>.redo2`). When everything written has been applied, the next write starts the current slot
// over with the next generation. When the slot passes 256 KB while the syncer lags, the log moves
// to the other slot, first re-logging the unapplied writes there, so neither slot is ever
// overwritten while it holds the only copy of a returned write. Records of another generation
// end a slot; a torn or foreign tail fails its checksum and ends it too.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/store/Pending.h"
#include "engine/store/Store.h"

namespace engine::storage {

class RedoLog {
 public:
  struct Record {
    bool erase;
    std::string_view rid, value;
    uint64_t end;  // offset just past the record
  };

  ~RedoLog() { Close(); }

  // Opens both slots of the database at `db` and locks the first; false (with an error) if they
  // cannot be opened or another process owns the store. `name` starts log lines.
  bool Open(const std::filesystem::path& db, const std::string& name, Store::OpenFailure& failure);
  void Close();
  bool IsOpen() const { return _fd[0] >= 0; }
  // Whether either slot holds anything.
  bool HasContent() const;
  // Moves both slots aside next to `kept` (a damaged database that was set aside), then opens
  // fresh ones.
  bool MoveWith(const std::filesystem::path& kept, Store::OpenFailure& failure);

  // Reads both slots, older generation first, and lists the records past the stored position
  // (doneGen, doneOff): what SQLite does not hold yet. The records point into the log's buffers,
  // valid until Restart. (gen, end) is the position the last of them reaches.
  bool Recover(uint32_t doneGen, uint64_t doneOff, std::vector<Record>& todo, uint32_t& gen, uint64_t& end);
  // Empties both slots (their content is in SQLite) and starts a generation past every one seen.
  bool Restart(uint32_t doneGen);
  // Empties both slots; at close, when everything is in SQLite. (A failed truncation is harmless:
  // the records are skipped as applied.)
  void Truncate();

  // Appends one write. `allApplied`: SQLite holds every earlier write, so the slot may start
  // over. `pending`: the unapplied writes, re-logged when the log moves to the other slot. When
  // the write fails (err: why), the next one moves the log, re-logging every pending write.
  enum class Appended { Logged, TooLarge, Failed };
  Appended Append(std::string_view rid, bool erase, std::string_view value, std::string_view key, bool allApplied,
                  const PendingWrites& pending, int& err);

  // The position reached by the last append, stored with the writes it covers.
  uint32_t gen() const { return _gen; }
  uint64_t tail() const { return _tail; }

 private:
  static uint32_t ParseSlot(const std::vector<unsigned char>& log, std::vector<Record>& recs);
  static void BuildRecord(std::vector<unsigned char>& out, uint32_t gen, bool erase, std::string_view rid,
                          std::string_view value);

  std::string _name;
  std::filesystem::path _db, _path[2];
  int _fd[2] = {-1, -1};
  int _slot = 0;
  uint32_t _gen = 1;
  uint64_t _tail = 0;
  bool _swapPending = false;
  uint64_t _swapBase = 0;
  uint32_t _burnt = 0;  // the highest generation a failed write used
  std::vector<unsigned char> _buf;
  std::vector<unsigned char> _read[2];  // the slots as read at open
  uint32_t _readGen = 0;                // the newest generation they held
};

}  // namespace engine::storage
