/*
 * Ties a row of faces to one stored comfort setting. Awake turns the setting's name into its
 * index, each enable reads the stored value again, and Click writes the next one. CheckOnePerValue
 * holds the rule that the other methods lean on: as many faces as the setting has values.
 */
#include "game/screens/ButtonChoice.h"

#include "engine/core/Registry.h"
#include "game/flow/PlayerControlManager.h"

using namespace engine;

bool ButtonChoice::Find(const std::string& name, ComfortSettings::Which& out) {
  for (int i = 0; i < ComfortSettings::kCount; ++i) {
    auto w = static_cast<ComfortSettings::Which>(i);
    if (ComfortSettings::info(w).name == name) {
      out = w;
      return true;
    }
  }
  return false;
}

bool ButtonChoice::CheckOnePerValue(const std::string& setting, size_t count, const char* listField,
                                    const char* what, std::string& field, std::string& err) {
  ComfortSettings::Which w;
  if (!Find(setting, w)) {
    field = "setting";
    err = "\"" + setting + "\" is not a setting (blood, flashes, bar_speed, gauge)";
    return false;
  }
  int n = ComfortSettings::info(w).count;
  if (static_cast<int>(count) != n) {
    field = listField;
    err = std::string("needs one ") + what + " per value of \"" + setting + "\" (" + std::to_string(n) + "), got " +
          std::to_string(count);
    return false;
  }
  return true;
}

// An unknown name leaves _which at its default, kBlood.
void ButtonChoice::Awake() { Find(setting, _which); }

void ButtonChoice::OnEnable() { Sync(); }

void ButtonChoice::Sync() { Show(ComfortSettings::Get(_which)); }

void ButtonChoice::Show(int v) {
  _value = v;
  // A value outside the list hides every face.
  for (size_t i = 0; i < faces.size(); ++i) faces[i]->SetActive(static_cast<int>(i) == v);
}

void ButtonChoice::Click() {
  // With 3 faces, value 1 goes to 2 and value 2 goes back to 0. The list must not be empty, as the
  // remainder divides by its size.
  int next = (_value + 1) % static_cast<int>(faces.size());
  ComfortSettings::Set(_which, next);
  Show(next);
  // The bar speed is also pushed to the player control, so the change does not wait for a later
  // read.
  if (_which == ComfortSettings::kBarSpeed)
    if (auto* pcm = PlayerControlManager::Instance) pcm->SyncBarSpeed();
}

FB_REGISTER_COMPONENT(ButtonChoice) {
  t.Field("setting", &ButtonChoice::setting);
  t.Field("faces", &ButtonChoice::faces);
  t.Require("faces");
  t.Check([](const ButtonChoice& o, std::string& field, std::string& err) {
    return ButtonChoice::CheckOnePerValue(o.setting, o.faces.size(), "faces", "face", field, err);
  });
  t.Operation("Click", &ButtonChoice::Click);
}
