#pragma once
// Arrow rain: while an attempt is playing, every 0.25 game seconds a copy of go_Arrow flies in
// from this object's x at a random whole height from minHeight to maxHeight, up to 100 copies per
// attempt. A copy is one arrow or a flight of several (every Bullet in it is launched, each from
// its place in the copy). The copies are made when the scene starts (hidden) and each is used once
// per attempt; RessetArrow hides them all, puts their arrows back in formation and starts the
// count again (the map's reset runs it).
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

class Bullet;

class ArrowManager : public engine::Component {
 public:
  static inline ArrowManager* Instance = nullptr;
  static constexpr int kMaxArrows = 100;

  std::string go_Arrow;  // resource path of the arrow template
  // Launch velocity of each arrow (its Bullet's Attack); the arrow flies along it.
  engine::Vec2 velocity{-24, 0};
  // The world heights a copy is launched at (whole numbers, both included).
  int minHeight = -50;
  int maxHeight = 19;

  void RessetArrow();
  int count() const { return _count; }
  int made() const { return static_cast<int>(_arrows.size()); }
  // Arrows out now (every Bullet of every copy).
  int inFlight() const;
  // Arrows in all the copies made.
  int arrows() const { return static_cast<int>(_bullets.size()); }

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
  // Every copy's Bullets, copy after copy: copy i owns _bullets[_first[i] .. _first[i + 1]), each
  // with its place in the copy (a copy that is itself the arrow has none: it is placed whole).
  struct Shaft {
    engine::Ref<Bullet> bullet;
    engine::Vec3 localPosition;
    bool inFormation = false;
  };
  std::vector<Shaft> _bullets;
  std::vector<int> _first;
  int _resetAction = 0;
};
