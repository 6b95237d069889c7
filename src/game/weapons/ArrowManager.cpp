/*
 * Builds a fixed set of arrow copies up front and releases them one at a time on a game-time
 * timer. Start fills two flat lists, the copies and their Bullets, tied together by a table of
 * offsets. Update paces the releases, and Launch uses the running count as the index of the next
 * copy. RessetArrow, registered with the enclosing map if there is one, rewinds that count so that
 * the same copies serve the next attempt.
 */
#include "game/weapons/ArrowManager.h"

#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "game/flow/BadLogic.h"
#include "game/flow/MapConfigScript.h"
#include "game/weapons/Bullet.h"

using namespace engine;

void ArrowManager::Awake() {
  if (!Instance) Instance = this;
}

void ArrowManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void ArrowManager::Start() {
  _pos = transform().position();
  _count = 0;
  _timer = 0;
  _arrows.reserve(kMaxArrows);
  // One entry more than there are copies: the closing one gives Launch the end of the last copy's
  // range. With 3 arrows in each of 100 copies the entries run 0, 3, 6 and so on to 300.
  _first.reserve(kMaxArrows + 1);
  if (const Template* t = go_Arrow.empty() ? nullptr : Content::TryLoad(go_Arrow)) {
    std::vector<Bullet*> found;
    for (int i = 0; i < kMaxArrows; ++i) {
      GameObject* go = Content::Instantiate(*t, &transform());
      go->name += std::to_string(i);
      go->SetActive(true);  // its set-up (bodies, shapes) now, not in flight
      _arrows.push_back(go->ref());
      _first.push_back(static_cast<int>(_bullets.size()));
      found.clear();
      go->GetComponentsInChildren<Bullet>(found, true);
      for (Bullet* b : found) {
        b->gameObject()->SetActive(true);
        // The last value is false for a Bullet on the copy's root: Launch places that root in the
        // world, and restoring a local position would undo it.
        _bullets.push_back({b->ref<Bullet>(), b->transform().localPosition(), b->gameObject() != go});
      }
    }
    Physics::SyncTransforms();
    for (auto& r : _arrows)
      if (auto* go = r.get()) go->SetActive(false);
  } else {
    Log::Error("arrow rain '" + gameObject()->Path() + "': go_Arrow \"" + go_Arrow + "\" does not load");
  }
  _first.push_back(static_cast<int>(_bullets.size()));
  if (auto* map = GetComponentInParent<MapConfigScript>()) _resetAction = map->RegisterAction([this] { RessetArrow(); });
}

void ArrowManager::Update() {
  if (!BadLogic::playing || _count >= kMaxArrows) return;
  _timer += Time::deltaTime;
  if (_timer < 0.25f) return;
  // Set to zero rather than reduced by 0.25, so one long frame releases a single copy and the next
  // wait is again a full 0.25 s.
  _timer = 0;
  Launch();
}

void ArrowManager::Launch() {
  const int i = _count;
  GameObject* go = i < made() ? _arrows[static_cast<size_t>(i)].get() : nullptr;
  // Counted before the null test, so a copy that is gone uses up its turn and does not block the
  // ones after it.
  ++_count;
  if (!go) return;
  // The + 1 lets maxHeight itself be drawn: -50 and 19 give whole heights from -50 to 19.
  go->transform.SetPosition({_pos.x, static_cast<float>(Random::Range(minHeight, maxHeight + 1)), 0});
  go->SetActive(true);
  for (int k = _first[static_cast<size_t>(i)]; k < _first[static_cast<size_t>(i) + 1]; ++k) {
    Shaft& s = _bullets[static_cast<size_t>(k)];
    Bullet* b = s.bullet.get();
    if (!b) continue;
    // The last flight carried the arrow away from its place, so the place is restored before the
    // arrow is shown and launched.
    if (s.inFormation) b->transform().SetLocalPosition(s.localPosition);
    b->Active(true);
    b->Attack(velocity, nullptr);
  }
}

int ArrowManager::inFlight() const {
  int n = 0;
  for (const Shaft& s : _bullets)
    if (Bullet* b = s.bullet.get(); b && b->gameObject()->activeInHierarchy()) ++n;
  return n;
}

void ArrowManager::RessetArrow() {
  for (auto& r : _arrows)
    if (auto* go = r.get()) {
      if (go->transform.parent() != &transform()) go->transform.SetParent(&transform());
      go->SetActive(false);
    }
  for (Shaft& s : _bullets)
    if (Bullet* b = s.bullet.get()) {
      // Each arrow is switched off as well as its copy, so that after a reset Launch can activate
      // the copy while its arrows stay hidden until they are in place.
      b->Active(false);
      if (s.inFormation) b->transform().SetLocalPosition(s.localPosition);
    }
  _timer = 0;
  _count = 0;
}

FB_REGISTER_COMPONENT(ArrowManager) {
  t.Field("go_Arrow", &ArrowManager::go_Arrow);
  t.Field("velocity", &ArrowManager::velocity);
  t.Field("minHeight", &ArrowManager::minHeight);
  t.Field("maxHeight", &ArrowManager::maxHeight);
  t.Require("go_Arrow");
  t.Check([](const ArrowManager& m, std::string& field, std::string& err) {
    // Equal heights pass and give one fixed launch height.
    if (m.minHeight > m.maxHeight) {
      field = "maxHeight";
      err = "is below minHeight";
      return false;
    }
    return true;
  });
}
