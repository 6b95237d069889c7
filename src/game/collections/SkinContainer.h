#pragma once
// The character factory: template tables of the ragdoll outfits and the pusher skins, and the
// calls that instantiate them.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Registry.h"

class PlayerMovement;
class PlayerSimulator;

class SkinContainer : public engine::Component {
 public:
  std::vector<std::string> idPefs;
  std::vector<std::string> idSimPef;
  std::string pathPlayer;
  std::string pathSim;
  // Told the pusher skin id before each pusher is made (the item bar loads that skin's ultimate
  // character).
  static inline std::function<void(int)> onChangeSimSkin;

  // The resource path of a ragdoll / pusher skin id (plain concatenation); empty for a bad id.
  std::string PlayerPath(int id) const;
  std::string SimPath(int id) const;

  // Reads and checks the ragdoll template of skin id ahead of time (the scene build does this,
  // so that the first frame of play does not).
  void PreloadPlayer(int id) const;
  PlayerMovement* CreatePlayer(int id);
  PlayerSimulator* CreateSim(int id);
  unsigned frameCalls() const override { return 0; }
};
