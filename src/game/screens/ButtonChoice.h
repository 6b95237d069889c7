#pragma once
// A switch through the values of one comfort setting: one face per value (faces[i] shown while
// value i is chosen); a click moves to the next value, round to the first, stores it and shows it.
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "game/flow/ComfortSettings.h"

class ButtonChoice : public engine::Component {
 public:
  std::string setting;  // the setting's name ("blood", "flashes", "bar_speed", "gauge")
  std::vector<engine::Ref<engine::GameObject>> faces;

  int value() const { return _value; }
  void Click();
  // Shows value v without storing it.
  void Show(int v);
  // Shows the stored value.
  void Sync();

  ComfortSettings::Which which() const { return _which; }
  // The setting of that name; false when there is none.
  static bool Find(const std::string& name, ComfortSettings::Which& out);
  // The content rule of a list with one entry a value of the named setting (the faces here, a
  // SettingLook's looks): false with the field and message when the name is no setting or the
  // list has another length.
  static bool CheckOnePerValue(const std::string& setting, size_t count, const char* listField, const char* what,
                               std::string& field, std::string& err);

  void Awake() override;
  void OnEnable() override;
  unsigned frameCalls() const override { return 0; }

 private:
  ComfortSettings::Which _which = ComfortSettings::kBlood;
  int _value = 0;
};
