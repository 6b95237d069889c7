#pragma once
// One star of the rate-us dialog.
#include <functional>

#include "engine/core/Object.h"

class btnStar : public engine::Component {
 public:
  int indexStar = 0;                           // 0..4
  engine::Ref<engine::GameObject> rectActive;  // the lit star
  std::function<void(int)> rateNow;

  void Setup(int index, std::function<void(int)> cb);
  void Click();
  void SetLit(bool lit);

  unsigned frameCalls() const override { return 0; }
};
