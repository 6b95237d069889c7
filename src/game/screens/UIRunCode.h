#pragma once
// The run code on the result screen: the attempt's code for anyone to replay, a control that puts
// it on the system clipboard, and one that plays the attempt again. A replay's result shows the
// replayed code; its main button goes back to the game.
#include <string>

#include "engine/core/Object.h"
#include "engine/ui/Widgets.h"

class UIRunCode : public engine::Component {
 public:
  engine::Ref<engine::Text> textCode;
  engine::Ref<engine::Text> textCopy;    // the copy control's label
  engine::Ref<engine::GameObject> btnReplay;

  void OnEnable() override;
  unsigned frameCalls() const override { return 0; }

  void ClickCopy();
  void ClickReplay();

  // The code in groups of five, easier to read out and type (the decoder skips the spaces).
  static std::string Grouped(const std::string& code);

 private:
  std::string Shown() const;
};

// Over the play screens while a replay plays: what it is, and a slow-motion toggle for watching
// (the replay's frames stay the same; each is held twice as long).
class UIReplayBar : public engine::Component {
 public:
  engine::Ref<engine::GameObject> panel;
  engine::Ref<engine::Text> textSlow;

  void Update() override;
  unsigned frameCalls() const override { return kUpdate; }
  void ClickSlow();

 private:
  void Label();
};
