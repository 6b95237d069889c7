#pragma once
// The settings dialog: music and sound switches and the comfort settings (ButtonChoice rows),
// each stored at once and sent as a "setting" event.
#include "engine/core/Object.h"

class ButtonONOFF;

class UISetting : public engine::Component {
 public:
  engine::Ref<ButtonONOFF> btnMusic, btnSound;

  void ChangeMusic(bool b);
  void ChangeSound(bool b);
  void ClickExit();

  void Start() override;
  unsigned frameCalls() const override { return 0; }

 private:
  bool _bMuteMusic = false;
  bool _bMuteSound = false;
};
