#pragma once
// Sits on each level map: its mode, its reference score, its start marker (bonus and ultimate
// maps), its background rectangles and the reset actions of its moving parts.
#include <functional>
#include <vector>

#include "engine/core/Object.h"
#include "game/flow/ModePlay.h"

class BGInit;

class MapConfigScript : public engine::Component {
 public:
  float maxScore = 0;  // 0 means 10
  ModePlay modePlay = ModePlay::Normal;
  BreakCar modeBreakCar = BreakCar::Normal;
  engine::Ref<engine::Transform> posStart;
  struct ResetAction {
    int id;
    std::function<void()> action;
  };
  std::vector<ResetAction> ListReset;

  // Returns the id that RemoveAction takes (actions cannot be compared).
  int RegisterAction(std::function<void()> a);
  void RemoveAction(int id);
  void ResetMap();
  void RenewBound();
  void RegisterBackGround();

  const std::vector<BGInit*>& bgInits();

  void Awake() override;
  unsigned frameCalls() const override { return 0; }

 private:
  std::vector<BGInit*> _bgInits;
  std::vector<engine::Vec2> _mins, _maxs;  // kept between calls: a map shown in flight allocates nothing
  bool _bgLooked = false;
  int _nextActionId = 1;
};
