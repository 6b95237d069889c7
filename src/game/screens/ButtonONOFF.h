#pragma once
// An on/off switch with two looks: [0] shown while on, [1] while off. A click flips it and
// tells its callback the new state.
#include <functional>
#include <vector>

#include "engine/core/Object.h"

class ButtonONOFF : public engine::Component {
 public:
  std::function<void(bool)> Callback;
  std::vector<engine::Ref<engine::GameObject>> ts;  // [0] the "on" look, [1] the "off" look

  bool state() const { return _bLocal; }
  void Click();
  void On(bool b);

  unsigned frameCalls() const override { return 0; }

 private:
  bool _bLocal = false;
};
