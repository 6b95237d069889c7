#pragma once
// The rate-us dialog: five stars; four or five confirmed open the store page. Confirming stores
// that the user has rated (the request stops); closing stores nothing (it comes again).
#include <vector>

#include "engine/core/Object.h"

class btnStar;

class UIRateUS : public engine::Component {
 public:
  std::vector<engine::Ref<btnStar>> listBtn = std::vector<engine::Ref<btnStar>>(5);

  int starRate() const { return _starRate; }
  void RateUs(int index);
  void Confirm();
  void Exit();
  void Show();

  void Start() override;
  unsigned frameCalls() const override { return 0; }

 private:
  void Close();
  int _starRate = 0;
};
