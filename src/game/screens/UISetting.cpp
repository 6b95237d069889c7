/*
 * Connects the music and sound switches to the stored mute settings. Start reads the settings into
 * the switches; a change then stores the new value, updates the switch, logs it and lets
 * SoundScript apply it.
 */
#include "game/screens/UISetting.h"

#include "engine/core/Events.h"
#include "engine/core/Registry.h"
#include "game/flow/LevelData.h"
#include "game/presentation/SoundScript.h"
#include "game/screens/ButtonONOFF.h"
#include "game/screens/GUIManager.h"

using namespace engine;

void UISetting::Start() {
  Ref<UISetting> self = ref<UISetting>();
  // The callback looks the dialog up through a Ref, so a call after the dialog is gone does
  // nothing.
  btnMusic->Callback = [self](bool b) {
    if (auto* s = self.get()) s->ChangeMusic(b);
  };
  btnSound->Callback = [self](bool b) {
    if (auto* s = self.get()) s->ChangeSound(b);
  };
  _bMuteMusic = LevelData::MuteMusic();
  _bMuteSound = LevelData::MuteSound();
  btnMusic->On(!_bMuteMusic);
  btnSound->On(!_bMuteSound);
}

void UISetting::ChangeMusic(bool b) {
  // The switch says on while the setting says muted, so the value is inverted here and in Start.
  _bMuteMusic = !b;
  LevelData::SetMuteMusic(_bMuteMusic);
  btnMusic->On(b);
  engine::EventLog::Emit("setting", {{"name", "music"}, {"value", b ? "on" : "off"}});
  // Comes after the value is stored, so that SoundScript can read the new setting.
  if (auto* s = SoundScript::Instance) s->SyncSetting();
}

void UISetting::ChangeSound(bool b) {
  _bMuteSound = !b;
  LevelData::SetMuteSound(_bMuteSound);
  btnSound->On(b);
  engine::EventLog::Emit("setting", {{"name", "sound"}, {"value", b ? "on" : "off"}});
  if (auto* s = SoundScript::Instance) s->SyncSetting();
}

void UISetting::ClickExit() {
  if (auto* g = GUIManager::Instance)
    g->ShowSetting(false);
  else
    gameObject()->SetActive(false);
}

FB_REGISTER_COMPONENT(UISetting) {
  t.Field("btnMusic", &UISetting::btnMusic);
  t.Field("btnSound", &UISetting::btnSound);
  t.Require("btnMusic").Require("btnSound");
  t.Operation("ClickExit", &UISetting::ClickExit);
}
