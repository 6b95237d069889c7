/*
 * Keeps one entry per row id, a later write replacing the earlier one in place. A commit takes a
 * snapshot with CopyTo, and DropApplied afterwards removes what that snapshot covered, passing the
 * map nodes to the spare list from which Put draws. Nothing here locks, so callers must keep these
 * calls apart.
 */
#include "engine/store/Pending.h"

namespace engine::storage {

void PendingWrites::Reserve() {
  _map.reserve(128);
  _spare.reserve(kMaxSpareNodes);
  if (_spare.size() >= kInitialSpareNodes) return;
  Map made;
  for (size_t i = _spare.size(); i < kInitialSpareNodes; ++i) {
    std::string key(64, '\0');
    // Emptying the string this way leaves its reserved room in place.
    key.resize(0);
    key.push_back(static_cast<char>(i));  // distinct, replaced by the write that takes it
    Pending p;
    p.value.reserve(160);
    made.emplace(std::move(key), std::move(p));
  }
  while (!made.empty()) _spare.push_back(made.extract(made.begin()));
}

const Pending* PendingWrites::Find(std::string_view rid) const {
  auto it = _map.find(rid);
  return it == _map.end() ? nullptr : &it->second;
}

void PendingWrites::Put(std::string_view rid, uint64_t seq, bool erase, std::string_view value) {
  auto it = _map.find(rid);
  if (it == _map.end()) {
    if (!_spare.empty()) {
      Map::node_type node = std::move(_spare.back());
      _spare.pop_back();
      // The key is set while the node is outside the map, because insertion hashes it.
      node.key().assign(rid.data(), rid.size());
      it = _map.insert(std::move(node)).position;
    } else {
      it = _map.emplace(std::string(rid), Pending{}).first;
    }
  }
  it->second.seq = seq;
  it->second.erase = erase;
  it->second.value.assign(value);
}

size_t PendingWrites::CopyTo(std::vector<Applied>& batch) const {
  size_t count = 0;
  for (const auto& [rid, p] : _map) {
    if (count == batch.size()) batch.emplace_back();
    Applied& a = batch[count++];
    a.rid.assign(rid);
    a.seq = p.seq;
    a.erase = p.erase;
    a.value.assign(p.value);
  }
  return count;
}

void PendingWrites::DropApplied(const std::vector<Applied>& batch, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    auto it = _map.find(batch[i].rid);
    // A row copied at seq 5 and rewritten as seq 8 during the commit stays for the next one.
    if (it == _map.end() || it->second.seq != batch[i].seq) continue;  // written again since
    if (_spare.size() < kMaxSpareNodes) {
      _spare.push_back(_map.extract(it));
    } else {
      _map.erase(it);
    }
  }
}

}  // namespace engine::storage
