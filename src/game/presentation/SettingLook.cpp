/*
 * Shows the look whose index equals the setting's value. LateUpdate polls the value and touches
 * the objects only when it differs from _shown.
 */
#include "game/presentation/SettingLook.h"

#include "engine/core/Registry.h"
#include "game/screens/ButtonChoice.h"

using namespace engine;

void SettingLook::Awake() { ButtonChoice::Find(setting, _which); }

void SettingLook::OnEnable() {
  // Forgets the last look, so enabling applies the current value afresh.
  _shown = -1;
  Show(ComfortSettings::Get(_which));
}

void SettingLook::LateUpdate() {
  int v = ComfortSettings::Get(_which);
  if (v != _shown) Show(v);
}

// A value outside the list hides every look.
void SettingLook::Show(int v) {
  _shown = v;
  for (size_t i = 0; i < looks.size(); ++i) looks[i]->SetActive(static_cast<int>(i) == v);
}

FB_REGISTER_COMPONENT(SettingLook) {
  t.Field("setting", &SettingLook::setting);
  t.Field("looks", &SettingLook::looks);
  t.Require("looks");
  t.Check([](const SettingLook& o, std::string& field, std::string& err) {
    return ButtonChoice::CheckOnePerValue(o.setting, o.looks.size(), "looks", "look", field, err);
  });
}
