/*
 * Switches the game between its home, play, playing and result screens and reports each switch as
 * a screen event. OnFinishPress leads from home into the playing state, and OnEndGame closes the
 * attempt and opens the result. Along the way it keeps the two guide lines and the skin buttons in
 * place and shows the countdown. Screen references are tested before use, so a scene may leave
 * some of them empty.
 */
#include "game/screens/GUIManager.h"

#include <cmath>

#include "engine/core/Events.h"
#include "engine/core/Time.h"
#include "engine/ui/Widgets.h"
#include "game/collections/LineUI.h"
#include "game/flow/BadLogic.h"
#include "game/flow/LevelData.h"
#include "game/flow/RunRecorder.h"
#include "game/flow/PlayerControlManager.h"
#include "game/presentation/FireworkScript.h"
#include "game/ragdoll/PresentationCalls.h"
#include "game/scoring/AttemptTrace.h"
#include "game/screens/UIXRay.h"

using namespace engine;

void GUIManager::Awake() {
  // The first manager to wake stays the instance; a later one does not replace it.
  if (!Instance) Instance = this;
  // Flip inverts this before passing it on, so the first flip sends false.
  _bFlip = true;
  BadLogic::playing = false;
  BadLogic::UnPauseGame();
  // Besides hiding the playing screen, this switches both guide lines on through SetLines.
  ShowPlaying(false);
}

void GUIManager::Start() {
  disable_txtCountdown();
  Presentation::MusicOn(true);
}

void GUIManager::OnDestroy() {
  // A manager that never became the instance must not clear it.
  if (Instance == this) Instance = nullptr;
}

void GUIManager::ShowHome(bool b) {
  if (auto* h = uiHome.get()) h->SetActive(b);
  EmitScreen("home", b);
  if (auto* s = btnSinPlayer.get()) s->SetActive(b);
  if (auto* s = btnSkinSim.get()) s->SetActive(b);
  for (auto& e : homeExtras)
    if (auto* g = e.get()) g->SetActive(b);
}

void GUIManager::ShowPlay(bool b) {
  if (auto* p = uiPlay.get()) p->SetActive(b);
  EmitScreen("play", b);
  // Hiding ends here; the steps below belong to the opening of a level.
  if (!b) return;
  // Callbacks run in the order they were registered, and empty ones are skipped.
  for (size_t i = 0; i < _listNewLevel.size(); ++i)
    if (_listNewLevel[i]) _listNewLevel[i]();
  if (auto* l = lineUI.get()) l->gameObject()->SetActive(true);
  auto* pcm = PlayerControlManager::Instance;
  // Other play modes do not get the start press from here.
  if (pcm && pcm->modePlay == ModePlay::Normal) pcm->OnStartPress();
  if (BannerShow) BannerShow(true);
  // Level 5 is the first that can start the rating task, and only while RateUSNow is false.
  if (LevelData::CurLevel() > 4 && !LevelData::RateUSNow()) StartTask(IeRateUs());
}

void GUIManager::ShowPlaying(bool b) {
  if (ItemPlayMode) ItemPlayMode(b);
  if (auto* p = uiPlaying.get()) p->SetActive(b);
  EmitScreen("playing", b);
  // Leaving play brings the guide lines back. Going into play does not hide them here;
  // OnFinishPress does that.
  if (!b) SetLines(true);
}

void GUIManager::ShowWin(bool b) {
  if (auto* w = uiWin.get()) w->SetActive(b);
  EmitScreen("result", b);
}

void GUIManager::SetLines(bool on) {
  if (auto* l = lineUI.get())
    for (int i = 0; i < 2; ++i) l->OffLine(i, on);
}

void GUIManager::OffLine() {
  if (auto* l = lineUI.get()) l->gameObject()->SetActive(false);
}

void GUIManager::SetPosButton(Vec3 posSim, Vec3 posPlayer) {
  PlaceButton(btnSkinSim, 0, posSim + offsetButtonSim);
  PlaceButton(btnSinPlayer, 1, posPlayer + offsetButtonPlayer);
}

void GUIManager::SetPosButtonVehicle(Vec3 posVehicle) { PlaceButton(btnSinPlayer, 1, posVehicle + offsetButtonVehicle); }

// A skin button moves to its character; its guide line's start goes with it. The scene places
// each start where the line leaves its button at the button's first place; that offset is kept.
void GUIManager::PlaceButton(Ref<GameObject>& button, int line, Vec3 pos) {
  // The button moves even when its line has no start entry; the checks below only skip the line's
  // part.
  if (GameObject* b = button.get()) b->transform.SetPosition(pos);
  if (line >= static_cast<int>(posStartLine.size())) return;
  Transform* s = posStartLine[static_cast<size_t>(line)].get();
  if (!s) return;
  size_t i = static_cast<size_t>(line);
  // The offset is measured once, on the first placement. With the start at x 5 and the button at 3
  // it is 2, so a later move to 10 puts the start at 12. Measured anew on each call, it would
  // cancel the move and leave the start where it was.
  if (!_lineFromButtonTaken[i]) {
    _lineFromButton[i] = s->position() - pos;
    _lineFromButtonTaken[i] = true;
  }
  s->SetPosition(pos + _lineFromButton[i]);
}

// Draws from the line's stored start to pos. An index past the list, an empty entry or a missing
// lineUI draws nothing.
void GUIManager::SyncLine(int i, Vec3 pos) {
  auto* l = lineUI.get();
  if (!l || i >= static_cast<int>(posStartLine.size())) return;
  auto* s = posStartLine[static_cast<size_t>(i)].get();
  if (!s) return;
  l->ShowLineSkinSim(i, s->position(), pos);
}

void GUIManager::SyncLineSim(Vec3 pos) { SyncLine(0, pos); }
void GUIManager::SyncLinePlayer(Vec3 pos) { SyncLine(1, pos); }

void GUIManager::Flip() {
  _bFlip = !_bFlip;
  if (auto* pcm = PlayerControlManager::Instance) pcm->Flip(_bFlip);
}

void GUIManager::_Countdown(const std::string& text) {
  if (auto* p = _panelCountDown.get()) p->SetActive(true);
  if (auto* t = txtCountdown.get()) {
    t->gameObject()->SetActive(true);
    t->text = text;
  }
  // May be called repeatedly with the same text; the event goes out only when the text changes.
  if (text != _shownCountdown) {
    _shownCountdown = text;
    EventLog::Emit("countdown", {{"text", text}});
  }
}

void GUIManager::disable_txtCountdown() {
  // Forgetting the last text lets the next countdown report its first text even if it is the same.
  _shownCountdown.clear();
  if (auto* p = _panelCountDown.get()) p->SetActive(false);
  if (auto* t = txtCountdown.get()) t->gameObject()->SetActive(false);
}

void GUIManager::RegisterOnNewLevel(std::function<void()> a) { _listNewLevel.push_back(std::move(a)); }

void GUIManager::OnFinishPress() {
  ShowHome(false);
  ShowPlaying(true);
  // Hidden directly and not through ShowPlay, so no "play" event is sent for this step.
  if (auto* p = uiPlay.get()) p->SetActive(false);
  // Comes after ShowPlaying(true), which leaves the lines alone, so they stay off during the
  // attempt.
  SetLines(false);
}

void GUIManager::CheckInterNet() {
  // Every second call really checks.
  _countCheckInterNet += 1;
  if (_countCheckInterNet > 1) {
    _countCheckInterNet = 0;
    StartTask(IeCheckInterNet());
  }
}

void GUIManager::OnEndGame() {
  // However it ended (rest, the pusher's fall, a lost ride), the attempt is over.
  BadLogic::playing = false;
  Presentation::ResetSlowMotion();
  BadLogic::PauseGame();
  if (bLoadNewLevel)
    if (auto* f = fireWork.get()) f->Play();
  // The flight: real seconds from the strike to this end. Reported before the result screen's
  // pass decision may move the current level on.
  auto* pcm = PlayerControlManager::Instance;
  // A negative strike time means that there was no strike, and the flight is then reported as 0.
  // Unscaled time keeps slow motion from shortening the result.
  double flight = pcm && pcm->strikeRealTime() >= 0 ? Time::unscaledTime - pcm->strikeRealTime() : 0.0;
  AttemptTrace::End();
  BestRun::OnAttemptEnd(RunRecorder::Code());
  // The flight is rounded to hundredths: 3.14159 becomes 314.159, then 314, then 3.14.
  EventLog::Emit("attempt_end", {{"level", LevelData::CurLevel()},
                                 {"score", Presentation::CurrentScore()},
                                 {"stars", Presentation::CurrentStars()},
                                 {"flight", std::round(flight * 100.0) / 100.0},
                                 {"code", RunRecorder::Code()}});
  ShowPlaying(false);
  // Comes last, so the "result" screen event follows "attempt_end" in the log.
  ShowWin(true);
}

FB_REGISTER_COMPONENT(GUIManager) {
  t.Field("uiHome", &GUIManager::uiHome);
  t.Field("uiPlay", &GUIManager::uiPlay);
  t.Field("uiPlaying", &GUIManager::uiPlaying);
  t.Field("uiWin", &GUIManager::uiWin);
  t.Field("btnSinPlayer", &GUIManager::btnSinPlayer);
  t.Field("btnSkinSim", &GUIManager::btnSkinSim);
  t.Field("homeExtras", &GUIManager::homeExtras);
  t.Field("lineUI", &GUIManager::lineUI);
  t.Field("offsetButtonSim", &GUIManager::offsetButtonSim);
  t.Field("offsetButtonPlayer", &GUIManager::offsetButtonPlayer);
  t.Field("offsetButtonVehicle", &GUIManager::offsetButtonVehicle);
  t.Field("posStartLine", &GUIManager::posStartLine);
  t.Field("txtCountdown", &GUIManager::txtCountdown);
  t.Field("_panelCountDown", &GUIManager::_panelCountDown);
  t.Field("uiLevel", &GUIManager::uiLevel);
  t.Field("uiSkin", &GUIManager::uiSkin);
  t.Field("uiSkinSim", &GUIManager::uiSkinSim);
  t.Field("uiWeapon", &GUIManager::uiWeapon);
  t.Field("uiPoseSim", &GUIManager::uiPoseSim);
  t.Field("uiVehicle", &GUIManager::uiVehicle);
  // This field and uiRate, uILoading, uiNotEnoughCoin, notAds and _uiNotInternet may stay empty in
  // a scene with a DialogHub, whose Start fills them.
  t.Field("uISetting", &GUIManager::uISetting);
  t.Field("uiRate", &GUIManager::uiRate);
  t.Field("fireWork", &GUIManager::fireWork);
  t.Field("uILoading", &GUIManager::uILoading);
  t.Field("uiNotEnoughCoin", &GUIManager::uiNotEnoughCoin);
  t.Field("notAds", &GUIManager::notAds);
  t.Field("_uiNotInternet", &GUIManager::_uiNotInternet);
  t.Field("uiItemManager", &GUIManager::uiItemManager);
  t.Field("loadSkinPlayer", &GUIManager::loadSkinPlayer);
  t.Field("onShowSkinPlayer", &GUIManager::onShowSkinPlayer);
  t.Field("loadSkinSim", &GUIManager::loadSkinSim);
  t.Field("onShowSkinSim", &GUIManager::onShowSkinSim);
  t.Field("loadSkinWeapon", &GUIManager::loadSkinWeapon);
  t.Field("loadPoseSim", &GUIManager::loadPoseSim);
  t.Operation("EndWin", &GUIManager::EndWin);
  t.Operation("ToHome", &GUIManager::ToHome);
  t.Operation("ShowLoading", &GUIManager::ShowLoading);
  t.Operation("ShowLevels", &GUIManager::ShowLevelsI);
  t.Operation("ShowSetting", &GUIManager::ShowSettingI);
  t.Operation("ShowSkin", &GUIManager::ShowSkinI);
  t.Operation("ShowSkinSim", &GUIManager::ShowSkinSimI);
  t.Operation("ShowWeapon", &GUIManager::ShowWeaponI);
  t.Operation("ShowPoseSim", &GUIManager::ShowPoseSimI);
  t.Operation("ShowVehicle", &GUIManager::ShowVehicleI);
  t.Operation("Flip", &GUIManager::Flip);
  t.Operation("OnEndGame", &GUIManager::OnEndGame);
  t.Operation("OffLine", &GUIManager::OffLine);
}
