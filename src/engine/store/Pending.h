#pragma once
// Writes that have returned but are not yet in SQLite, by row id: reads consult them first, the
// syncer applies them, a move of the redo log re-logs them. `value` is what the row will hold:
// the sealed record (obscured store) or tag | payload (plain store).
//
// Entries the syncer has applied are kept for the next write of a key that is not pending: that
// write then takes no new node and, in steady play, its strings keep their capacity, so a write
// on the main thread does not touch the heap.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine::storage {

struct Pending {
  uint64_t seq = 0;  // the write's sequence number
  bool erase = false;
  std::string value;
};

// A copy of one pending write, taken for a commit.
struct Applied {
  std::string rid;
  uint64_t seq;
  bool erase;
  std::string value;
};

class PendingWrites {
 public:
  struct RowHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Map = std::unordered_map<std::string, Pending, RowHash, std::equal_to<>>;

  // Room for the game's keys, and a few spare entries with room for a key and a value, so that
  // even the first writes of keys do not allocate on the writing thread.
  void Reserve();
  void Clear() { _map.clear(); }

  const Pending* Find(std::string_view rid) const;
  bool Contains(std::string_view rid) const { return _map.find(rid) != _map.end(); }
  void Put(std::string_view rid, uint64_t seq, bool erase, std::string_view value);
  // Copies every pending write into batch[0..count) (its entries are reused between commits).
  size_t CopyTo(std::vector<Applied>& batch) const;
  // Drops the entries of a committed batch that were not written again since.
  void DropApplied(const std::vector<Applied>& batch, size_t count);

  Map::const_iterator begin() const { return _map.begin(); }
  Map::const_iterator end() const { return _map.end(); }

 private:
  static constexpr size_t kMaxSpareNodes = 256;
  static constexpr size_t kInitialSpareNodes = 16;
  Map _map;
  std::vector<Map::node_type> _spare;
};

}  // namespace engine::storage
