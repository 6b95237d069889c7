#pragma once
// The black-hole bonus stage: the ragdoll is swallowed by a hole and goes on flying in a bonus
// map; the bonus maps are used in turn (the turn survives restarts). Also places the ultimate
// attack's map.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

class MapConfigScript;
class BlackHoleControl;

class LevelBonusManager : public engine::Component {
 public:
  static inline LevelBonusManager* Instance = nullptr;

  std::vector<std::string> goLevels;  // bonus map templates
  engine::Ref<MapConfigScript> mapConfig;
  engine::Ref<MapConfigScript> untilMap;
  engine::Ref<BlackHoleControl> blackHoleControl;
  engine::Ref<engine::GameObject> tUI;
  int idMapHole = 0;
  // Unblocks the fan and ultimate items 10 s after the ragdoll went on into the bonus map: filled
  // by the item bar.
  static inline std::function<void()> UnblockItems;

  void Show(std::function<void()> a, bool bVideo);
  void ClickContinue();
  void ClickEnd();
  void ShowUntil(bool b);
  void ResetScene();
  void CreateMapHole(int id);

  bool bShowMaped() const { return _bShowMaped; }
  // The prepared bonus map's start marker in the world (the origin without one).
  engine::Vec3 PosStartBonus() const;
  // Where a map must be put so that its start marker lands on p.
  static engine::Vec3 PlaceOn(engine::Vec3 p, engine::Vec2 direction, float distance);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  unsigned frameCalls() const override { return 0; }

 private:
  void ShowDone();
  void PlaceMap(MapConfigScript* m, engine::Vec2 dir, float dist);
  void OnContinue();
  engine::Task AutoContinue();
  engine::Task ActivateBonus();
  static void Measure(MapConfigScript* m, engine::Vec2& dir, float& dist);
  static bool RagdollRoot(engine::Vec3& out);

  bool _bShowMaped = false;
  bool _bShowUI = false;
  std::function<void()> _show;
  engine::Vec2 _direction{0, 0};
  float _fDistance = 0;
  engine::Vec2 _directionUntil{0, 0};
  float _fDistanceUntil = 0;
};
