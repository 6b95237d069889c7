/*
 * Shows an attempt's code on the result screen, copies it, and starts a replay of the attempt; a
 * second component runs the bar seen during a replay. Both ask RunReplay whether a replay is
 * active: the card then shows the replayed code and hides its replay button, and the bar appears.
 */
#include "game/screens/UIRunCode.h"

#include "engine/core/Registry.h"
#include "engine/render/Clipboard.h"
#include "game/flow/RunRecorder.h"
#include "game/presentation/SoundScript.h"
#include "game/scoring/UIWin.h"

using namespace engine;

std::string UIRunCode::Grouped(const std::string& code) {
  std::string out;
  for (size_t i = 0; i < code.size(); ++i) {
    // A space goes before every fifth character except the first, so ABCDEFGHIJKL becomes ABCDE
    // FGHIJ KL, with no space at either end.
    if (i && i % 5 == 0) out.push_back(' ');
    out.push_back(code[i]);
  }
  return out;
}

std::string UIRunCode::Shown() const { return RunReplay::active() ? RunReplay::text() : RunRecorder::Code(); }

void UIRunCode::OnEnable() {
  const std::string code = Shown();
  textCode->text = code.empty() ? "no code for this attempt" : Grouped(code);
  textCopy->text = "COPY";
  // A replay's own replay is the same attempt: the card offers slow motion and the way back.
  btnReplay->SetActive(!code.empty() && !RunReplay::active());
}

void UIRunCode::ClickCopy() {
  // The clipboard gets the code without the grouping spaces.
  const std::string code = Shown();
  if (code.empty()) return;
  if (auto* s = SoundScript::Instance) s->Click();
  textCopy->text = SetClipboardText(code) ? "COPIED" : "NO CLIPBOARD";
}

void UIRunCode::ClickReplay() {
  const std::string code = RunRecorder::Code();
  if (code.empty() || RunReplay::active()) return;
  if (auto* s = SoundScript::Instance) s->Click();
  // What the result screen's exit would pay is paid now: watching the attempt costs nothing.
  if (auto* win = gameObject()->GetComponent<UIWin>()) win->TakeCoins();
  RunCode record = RunRecorder::Record();
  // Arm hands over the recorded attempt before Reload starts it.
  RunReplay::Arm(record, code, false, RunRecorder::BarStepPhase());
  RunReplay::Reload();
}

void UIReplayBar::Update() {
  bool on = RunReplay::active();
  // Panel and label are touched just when the replay state changes; ClickSlow refreshes the label
  // in between.
  if (panel->activeSelf() != on) {
    panel->SetActive(on);
    Label();
  }
}

void UIReplayBar::ClickSlow() {
  if (!RunReplay::active()) return;
  if (auto* s = SoundScript::Instance) s->Click();
  RunReplay::SetSlow(!RunReplay::slow());
  Label();
}

// The label names what the next tap does, not the current speed.
void UIReplayBar::Label() { textSlow->text = RunReplay::slow() ? "NORMAL SPEED" : "SLOW MOTION"; }

FB_REGISTER_COMPONENT(UIRunCode) {
  t.Field("textCode", &UIRunCode::textCode);
  t.Field("textCopy", &UIRunCode::textCopy);
  t.Field("btnReplay", &UIRunCode::btnReplay);
  for (const char* f : {"textCode", "textCopy", "btnReplay"}) t.Require(f);
  t.Operation("ClickCopy", &UIRunCode::ClickCopy);
  t.Operation("ClickReplay", &UIRunCode::ClickReplay);
}

FB_REGISTER_COMPONENT(UIReplayBar) {
  t.Field("panel", &UIReplayBar::panel);
  t.Field("textSlow", &UIReplayBar::textSlow);
  t.Require("panel");
  t.Require("textSlow");
  t.Operation("ClickSlow", &UIReplayBar::ClickSlow);
}
