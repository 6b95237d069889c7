#pragma once
// One button of the level list: unlocked, locked or current look, the stars held, the number.
#include <functional>
#include <vector>

#include "engine/core/Object.h"

namespace engine {
class Text;
}

class ButtonLevel : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> rects;  // [0] unlocked, [1] locked, [2] current
  std::vector<engine::Ref<engine::GameObject>> stars;
  std::vector<engine::Ref<engine::Text>> textLevel;
  std::function<void(int)> cb;
  int iD = 0;

  void Init(int id);
  void SetUnlock(bool b);
  void SetCurrent();
  void SetStar(int n);
  void Click();
  // A locked level answers a tap with a short shake, so the tap is seen to have been refused.
  void Shake();
  bool shaking() const { return _shaking; }
  void OnDisable() override;
  unsigned frameCalls() const override { return 0; }

 private:
  void HideLooks();
  engine::Task IeShake();
  bool _shaking = false;
  engine::Vec2 _restPos;
};
