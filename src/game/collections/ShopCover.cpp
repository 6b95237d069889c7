/*
 * Switches off the active objects named in hide when enabled, and switches those still alive on
 * again when disabled.
 */
#include "game/collections/ShopCover.h"

#include "engine/core/Registry.h"

using namespace engine;

void ShopCover::OnEnable() {
  for (const std::string& path : hide) {
    std::string_view p = path;
    if (!p.empty() && p.front() == '/') p.remove_prefix(1);
    GameObject* g = Object::Find(p);
    // An object already off is not remembered, so closing leaves it off.
    if (!g || !g->activeSelf()) continue;
    g->SetActive(false);
    _hidden.emplace_back(g, g->aliveToken());
  }
}

void ShopCover::OnDisable() {
  // What this screen put away comes back.
  for (auto& r : _hidden)
    if (auto* g = r.get()) g->SetActive(true);
  _hidden.clear();
}

FB_REGISTER_COMPONENT(ShopCover) { t.Field("hide", &ShopCover::hide); }
