#pragma once
// Builds the current level's map, resets it between attempts and replaces it when the level
// changes; holds the per-level tables (play mode, vehicle sub-mode, reference score, stars
// needed) that the other parts read.
#include <array>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "game/flow/ModePlay.h"

class MapConfigScript;
class LevelBonusManager;

class MapManager : public engine::Component {
 public:
  static inline MapManager* Instance = nullptr;
  static constexpr int kTableSize = 300;

  std::vector<std::string> Maps;  // map templates, one per level
  int maxLevel = 0;
  bool bTest = false;
  // A scene object of this name without a MapConfigScript (a hand-placed test level) is switched
  // off once a level map has been built.
  std::string sceneMapName = "Map";
  std::vector<int> starNeedNextLeves;
  engine::Ref<MapConfigScript> _currentMap;
  std::array<ModePlay, kTableSize> modePlays{};
  std::array<BreakCar, kTableSize> modeBreakCars{};
  std::array<float, kTableSize> maxScoreLevels{};
  engine::Ref<LevelBonusManager> levelBonusManager;

  // Reads each map's mode and reference score into the tables (entries past the maps stay 0).
  void DeriveTables();
  void CreateMap(int id);
  void ResetMap();
  void DestroyMap();
  void ShowMap(bool b);
  int indexMap() const { return _indexMap; }
  // Stars needed on a level (a level past the table needs the last entry, none: 1).
  int StarNeed(int level) const;

  void Awake() override;
  void OnDestroy() override;
  unsigned frameCalls() const override { return 0; }

 private:
  int _indexMap = 0;
};
