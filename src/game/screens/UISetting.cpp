#include "game/screens/UISetting.h"

#include "engine/core/Registry.h"
#include "game/flow/LevelData.h"
#include "game/presentation/SoundScript.h"
#include "game/screens/ButtonONOFF.h"
#include "game/screens/GUIManager.h"

using namespace engine;

void UISetting::Start() {
  Ref<UISetting> self = ref<UISetting>();
  if (auto* m = btnMusic.get())
    m->Callback = [self](bool b) {
      if (auto* s = self.get()) s->ChangeMusic(b);
    };
  if (auto* m = btnSound.get())
    m->Callback = [self](bool b) {
      if (auto* s = self.get()) s->ChangeSound(b);
    };
  _bMuteMusic = LevelData::MuteMusic();
  _bMuteSound = LevelData::MuteSound();
  if (auto* m = btnMusic.get()) m->On(!_bMuteMusic);
  if (auto* m = btnSound.get()) m->On(!_bMuteSound);
}

void UISetting::ChangeMusic(bool b) {
  _bMuteMusic = !b;
  LevelData::SetMuteMusic(_bMuteMusic);
  if (auto* m = btnMusic.get()) m->On(b);
  if (auto* s = SoundScript::Instance) s->SyncSetting();
}

void UISetting::ChangeSound(bool b) {
  _bMuteSound = !b;
  LevelData::SetMuteSound(_bMuteSound);
  if (auto* m = btnSound.get()) m->On(b);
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
  t.Operation("ClickExit", &UISetting::ClickExit);
}
