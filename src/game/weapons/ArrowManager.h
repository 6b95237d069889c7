#pragma once
// Arrow rain: while an attempt is playing, every 0.25 game seconds an arrow flies in from this
// object's x at a random height, up to 100 per attempt. The arrows are made when the scene starts
// (copies of go_Arrow, hidden) and each is used once per attempt; RessetArrow hides them all and
// starts the count again (the map's reset runs it).
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

class ArrowManager : public engine::Component {
 public:
  static inline ArrowManager* Instance = nullptr;
  static constexpr int kMaxArrows = 100;

  std::string go_Arrow;  // resource path of the arrow template
  // Launch velocity of each arrow (its Bullet's Attack); the arrow flies along it.
  engine::Vec2 velocity{-24, 0};

  void RessetArrow();
  int count() const { return _count; }
  int made() const { return static_cast<int>(_arrows.size()); }
  int inFlight() const;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void Update() override;
  unsigned frameCalls() const override { return kUpdate; }

 private:
  void Launch();
  engine::Vec3 _pos;
  float _timer = 0;
  int _count = 0;
  std::vector<engine::Ref<engine::GameObject>> _arrows;
  int _resetAction = 0;
};
