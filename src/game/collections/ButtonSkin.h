#pragma once
// One skin button of a skin shop: its skin id, its place in the shop, and the three markers that
// show its state (locked, buyable, worn).
#include <functional>

#include "engine/core/Object.h"

class ButtonSkin : public engine::Component {
 public:
  std::function<void(int, int)> cb;  // (skin id, button index), set by the shop
  engine::Ref<engine::GameObject> tLock, tCurrent, tCanUnlock;
  int id = 0;
  int index = 0;

  void Click();
  void Lock(bool b);
  void Current(bool b);
  void CanUnLock(bool b);

  // The markers default to the children named "panelLock", "panelSelect" and "panelCanUnlock".
  void Awake() override;
  unsigned frameCalls() const override { return 0; }
};
