#pragma once
// The camera's background controller: hands a map's rectangles to each decoration group and
// keeps the offset used to carry the background to a bonus map.
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

class RadomBackground;

class Levelbackground : public engine::Component {
 public:
  static inline Levelbackground* Instance = nullptr;

  std::vector<engine::Ref<RadomBackground>> radomBackgrounds;
  engine::Vec2 posStart{0, 0};

  void RandomBg(const std::vector<engine::Vec2>& min, const std::vector<engine::Vec2>& max, int numberObject);
  void LevelBonus(bool b, engine::Vec3 newPos);
  void TakePos(engine::Vec3 levelBonus);

  void Awake() override;
  void OnDestroy() override;
  unsigned frameCalls() const override { return 0; }

 private:
  float _fDistance = 0;
  engine::Vec2 _direction{0, 0};
};
