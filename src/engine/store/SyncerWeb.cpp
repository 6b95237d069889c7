// The syncer of the browser build, which has one thread: every write is committed to the page's
// file system as it returns (SQLite in memory is fast; the desktop's fsync is what needs a
// thread), and the save folder is then copied to the browser's storage (IndexedDB) in the
// background, one copy at a time, the last one taking every later write along. The page sets
// that up (web/shell.js: Module.fbPersist); without it (a plain Emscripten run) nothing is copied.
//
// durable() counts the writes committed in the page; a write reaches the browser's storage about
// one frame later (a tab killed in between loses it, and the game opens on the copy before).
#include <emscripten/emscripten.h>

#include "engine/store/Syncer.h"

namespace engine::storage {

struct Syncer::State {
  Work work;
  bool running = false;
  bool inWork = false;
};

namespace {
void RequestPersist() {
  EM_ASM({
    if (Module["fbPersist"]) Module["fbPersist"]();
  });
}
}  // namespace

Syncer::Syncer() : _state(std::make_unique<State>()) {}

Syncer::~Syncer() { Stop(); }

void Syncer::Start(Work work) {
  _state->work = std::move(work);
  _state->running = true;
}

void Syncer::Stop() { _state->running = false; }

void Syncer::Nudge() {
  State& s = *_state;
  if (!s.running || s.inWork) return;
  s.inWork = true;
  // A failed commit stays pending; the next write or Sync tries again. One commit takes every
  // write so far; a second pass only when more came in meanwhile.
  while (written() > durable()) {
    const uint64_t before = durable();
    if (!s.work() || durable() == before) break;
  }
  s.inWork = false;
}

void Syncer::Durable(uint64_t seq) {
  _durable.store(seq);
  RequestPersist();
}

bool Syncer::WaitDurable(std::chrono::milliseconds) {
  Nudge();
  return durable() >= written();
}

}  // namespace engine::storage
