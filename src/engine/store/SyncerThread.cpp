/*
 * Runs the store's commit function on one background thread whenever the written count is ahead of
 * the durable count. The work reports progress through Durable, which also releases callers
 * blocked in WaitDurable. One mutex serves both condition variables and the stop flag, while the
 * counts and the parked flag are atomics, so Nudge takes no lock unless the thread is parked.
 */
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/store/Syncer.h"

namespace engine::storage {

struct Syncer::State {
  Work work;
  std::thread thread;
  std::mutex mutex;
  std::condition_variable wakeCv;     // wakes the syncer
  std::condition_variable durableCv;  // wakes WaitDurable
  bool stopping = false;
  std::atomic<bool> parked{false};
};

Syncer::Syncer() : _state(std::make_unique<State>()) {}

Syncer::~Syncer() { Stop(); }

void Syncer::Start(Work work) {
  State& s = *_state;
  s.work = std::move(work);
  s.stopping = false;
  s.parked = false;
  s.thread = std::thread([this] {
    using namespace std::chrono;
    State& s = *_state;
    auto behind = [this] {
      return _written.load(std::memory_order_seq_cst) > _durable.load(std::memory_order_seq_cst);
    };
    auto lastWork = steady_clock::now();
    std::unique_lock<std::mutex> lk(s.mutex);
    while (!s.stopping) {
      if (!behind()) {
        if (steady_clock::now() - lastWork < seconds(1)) {
          // Writes are coming: look again shortly, without the writer having to wake us.
          s.wakeCv.wait_for(lk, milliseconds(5), [&] { return s.stopping || behind(); });
          continue;
        }
        // Set before behind() is checked again: in sequentially consistent order, either this
        // thread sees the new written count or Nudge sees parked, so no write is left without a
        // wake-up.
        s.parked.store(true, std::memory_order_seq_cst);
        s.wakeCv.wait(lk, [&] { return s.stopping || behind(); });
        s.parked.store(false, std::memory_order_seq_cst);
        continue;
      }
      // Released because the work calls Durable, which locks this same mutex.
      lk.unlock();
      bool ok = s.work();
      lastWork = steady_clock::now();
      lk.lock();
      if (!ok) s.wakeCv.wait_for(lk, milliseconds(100), [&] { return s.stopping; });
    }
  });
}

void Syncer::Stop() {
  State& s = *_state;
  if (!s.thread.joinable()) return;
  {
    std::lock_guard<std::mutex> lk(s.mutex);
    s.stopping = true;
  }
  s.wakeCv.notify_one();
  s.thread.join();
}

void Syncer::Nudge() {
  State& s = *_state;
  if (!s.parked.load(std::memory_order_seq_cst)) return;
  // Taking the lock keeps the notify from falling between the syncer's predicate check and its
  // sleep.
  std::lock_guard<std::mutex> lk(s.mutex);
  s.wakeCv.notify_one();
}

void Syncer::Durable(uint64_t seq) {
  State& s = *_state;
  {
    std::lock_guard<std::mutex> lk(s.mutex);
    _durable.store(seq, std::memory_order_seq_cst);
  }
  s.durableCv.notify_all();
}

bool Syncer::WaitDurable(std::chrono::milliseconds timeout) {
  // The target is fixed here, so writes counted during the wait do not prolong it.
  const uint64_t target = _written.load();
  if (_durable.load() >= target) return true;
  State& s = *_state;
  std::unique_lock<std::mutex> lk(s.mutex);
  s.wakeCv.notify_one();
  return s.durableCv.wait_for(lk, timeout, [&] { return _durable.load() >= target; });
}

}  // namespace engine::storage
