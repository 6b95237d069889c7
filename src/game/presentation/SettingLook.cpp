#include "game/presentation/SettingLook.h"

#include "engine/core/Registry.h"
#include "game/screens/ButtonChoice.h"

using namespace engine;

void SettingLook::Awake() { ButtonChoice::Find(setting, _which); }

void SettingLook::OnEnable() {
  _shown = -1;
  Show(ComfortSettings::Get(_which));
}

void SettingLook::LateUpdate() {
  int v = ComfortSettings::Get(_which);
  if (v != _shown) Show(v);
}

void SettingLook::Show(int v) {
  _shown = v;
  for (size_t i = 0; i < looks.size(); ++i) looks[i]->SetActive(static_cast<int>(i) == v);
}

FB_REGISTER_COMPONENT(SettingLook) {
  t.Field("setting", &SettingLook::setting);
  t.Field("looks", &SettingLook::looks);
  t.Require("looks");
  t.Check([](const SettingLook& o, std::string& field, std::string& err) {
    ComfortSettings::Which w;
    if (!ButtonChoice::Find(o.setting, w)) {
      field = "setting";
      err = "\"" + o.setting + "\" is not a setting (blood, flashes, bar_speed, gauge)";
      return false;
    }
    int n = ComfortSettings::info(w).count;
    if (static_cast<int>(o.looks.size()) != n) {
      field = "looks";
      err = "needs one look per value of \"" + o.setting + "\" (" + std::to_string(n) + "), got " +
            std::to_string(o.looks.size());
      return false;
    }
    return true;
  });
}
