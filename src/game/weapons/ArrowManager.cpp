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
  if (const Template* t = go_Arrow.empty() ? nullptr : Content::TryLoad(go_Arrow)) {
    for (int i = 0; i < kMaxArrows; ++i) {
      GameObject* go = Content::Instantiate(*t, &transform());
      go->name += std::to_string(i);
      go->SetActive(true);  // its set-up (body, shapes) now, not in flight
      _arrows.push_back(go->ref());
    }
    Physics::SyncTransforms();
    for (auto& r : _arrows)
      if (auto* go = r.get()) go->SetActive(false);
  } else {
    Log::Error("arrow rain '" + gameObject()->Path() + "': go_Arrow \"" + go_Arrow + "\" does not load");
  }
  if (auto* map = GetComponentInParent<MapConfigScript>()) _resetAction = map->RegisterAction([this] { RessetArrow(); });
}

void ArrowManager::Update() {
  if (!BadLogic::playing || _count >= kMaxArrows) return;
  _timer += Time::deltaTime;
  if (_timer < 0.25f) return;
  _timer = 0;
  Launch();
}

void ArrowManager::Launch() {
  GameObject* go = _count < made() ? _arrows[static_cast<size_t>(_count)].get() : nullptr;
  ++_count;
  if (!go) return;
  go->transform.SetPosition({_pos.x, static_cast<float>(Random::Range(-50, 20)), 0});
  go->SetActive(true);
  if (auto* b = go->GetComponent<Bullet>()) b->Attack(velocity, nullptr);
}

int ArrowManager::inFlight() const {
  int n = 0;
  for (auto& r : _arrows)
    if (auto* go = r.get(); go && go->activeSelf()) ++n;
  return n;
}

void ArrowManager::RessetArrow() {
  for (auto& r : _arrows)
    if (auto* go = r.get()) {
      if (go->transform.parent() != &transform()) go->transform.SetParent(&transform());
      go->SetActive(false);
    }
  _timer = 0;
  _count = 0;
}

FB_REGISTER_COMPONENT(ArrowManager) {
  t.Field("go_Arrow", &ArrowManager::go_Arrow);
  t.Field("velocity", &ArrowManager::velocity);
  t.Require("go_Arrow");
}
