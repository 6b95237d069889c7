#include "game/collections/SkinContainer.h"

#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "game/pusher/PlayerSimulator.h"
#include "game/ragdoll/PlayerMovement.h"

using namespace engine;

std::string SkinContainer::PlayerPath(int id) const {
  if (id < 0 || id >= static_cast<int>(idPefs.size())) return {};
  return pathPlayer + idPefs[id];
}

std::string SkinContainer::SimPath(int id) const {
  if (id < 0 || id >= static_cast<int>(idSimPef.size())) return {};
  return pathSim + idSimPef[id];
}

namespace {
template <class T>
T* CreateFrom(const std::string& path, const char* what, int id) {
  if (path.empty()) {
    Log::Error(std::string("SkinContainer: no ") + what + " template for skin id " + std::to_string(id));
    return nullptr;
  }
  const Template* t = Content::TryLoad(path);
  if (!t) return nullptr;
  GameObject* go = Content::Instantiate(*t);
  T* c = go ? go->GetComponent<T>() : nullptr;
  if (!c) {
    Log::Error("SkinContainer: template '" + path + "' has no " + what + " on its top object");
    if (go) Object::Destroy(go);
  }
  return c;
}
}  // namespace

PlayerMovement* SkinContainer::CreatePlayer(int id) {
  if (PlayerPath(id).empty() && !idPefs.empty()) {
    Log::Warning("SkinContainer: ragdoll skin id " + std::to_string(id) + " is not in the table; using skin 0");
    id = 0;
  }
  return CreateFrom<PlayerMovement>(PlayerPath(id), "PlayerMovement", id);
}

void SkinContainer::PreloadPlayer(int id) const {
  std::string path = PlayerPath(id);
  if (path.empty()) path = PlayerPath(0);
  if (!path.empty()) Content::TryLoad(path);
}

PlayerSimulator* SkinContainer::CreateSim(int id) {
  if (SimPath(id).empty() && !idSimPef.empty()) {
    Log::Warning("SkinContainer: pusher skin id " + std::to_string(id) + " is not in the table; using skin 0");
    id = 0;
  }
  if (onChangeSimSkin) onChangeSimSkin(id);
  return CreateFrom<PlayerSimulator>(SimPath(id), "PlayerSimulator", id);
}

FB_REGISTER_COMPONENT(SkinContainer) {
  t.Field("idPefs", &SkinContainer::idPefs);
  t.Field("idSimPef", &SkinContainer::idSimPef);
  t.Field("pathPlayer", &SkinContainer::pathPlayer);
  t.Field("pathSim", &SkinContainer::pathSim);
}
