#pragma once
// Brings SQLite up to the writes that have returned. The writer counts each write (Written); the
// syncer runs the store's commit (Work) until the durable count catches up, and Sync-style
// callers wait for it (WaitDurable).
//
// The desktop syncer is a thread (SyncerThread.cpp): it polls every 5 ms while writes keep coming
// and parks after a second of quiet; only a write that finds it parked wakes it. A platform
// without threads supplies another implementation of this class.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace engine::storage {

class Syncer {
 public:
  // Commits what is pending and reports the durable count (Durable); false when the commit
  // failed, to be retried a little later.
  using Work = std::function<bool()>;

  Syncer();
  ~Syncer();

  // Counts from zero.
  void Start(Work work);
  // Ends the background work; the caller then commits what is left itself.
  void Stop();

  // After a write returned (seq: its sequence number).
  void Written(uint64_t seq) { _written.store(seq, std::memory_order_seq_cst); }
  // After Written, outside the writer's lock: lets the syncer know there is work.
  void Nudge();
  // From Work, after a commit: every write up to seq is on disk.
  void Durable(uint64_t seq);
  // Waits until every write counted so far is durable; false on time-out.
  bool WaitDurable(std::chrono::milliseconds timeout);

  uint64_t written() const { return _written.load(std::memory_order_acquire); }
  uint64_t durable() const { return _durable.load(std::memory_order_acquire); }
  void ResetCounts() {
    _written = 0;
    _durable = 0;
  }

 private:
  struct State;
  std::unique_ptr<State> _state;
  std::atomic<uint64_t> _written{0};
  std::atomic<uint64_t> _durable{0};
};

}  // namespace engine::storage
