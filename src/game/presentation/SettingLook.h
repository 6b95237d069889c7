#pragma once
// Shows the look that matches a comfort setting's value: looks[i] while value i is chosen, the
// others hidden (the power gauge's colour and shapes art). Follows a change at once.
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "game/flow/ComfortSettings.h"

class SettingLook : public engine::Component {
 public:
  std::string setting;  // the setting's name, e.g. "gauge"
  std::vector<engine::Ref<engine::GameObject>> looks;

  void Awake() override;
  void OnEnable() override;
  void LateUpdate() override;
  unsigned frameCalls() const override { return kLateUpdate; }

 private:
  void Show(int v);
  ComfortSettings::Which _which = ComfortSettings::kGauge;
  int _shown = -1;
};
