/*
 * Runs the result screen from opening to payout. OnEnable takes the totals from ScoreManager, has
 * the pass decision made, then fills in the texts and starts the animation that Update advances.
 * StarDone brings in the stars and, after short delays, the buttons. From there ClickCoin asks for
 * a video to earn the multiplied coins, ClickExit pays what is still owed and leaves, and
 * ClickSkip trades a video for the level. _bX2 links these paths: once it is true, leaving pays
 * nothing more.
 */
#include "game/scoring/UIWin.h"

#include <memory>

#include "engine/anim/Animator.h"
#include "engine/core/Events.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/ui/Widgets.h"
#include "game/ads/AllInOne.h"
#include "game/ads/RewardedVideo.h"
#include "game/flow/BadLogic.h"
#include "game/flow/LevelData.h"
#include "game/flow/RunRecorder.h"
#include "game/flow/TaskUtil.h"
#include "game/presentation/CameraControl.h"
#include "game/presentation/SoundScript.h"
#include "game/scoring/CoinManager.h"
#include "game/scoring/ScoreManager.h"
#include "game/screens/GUIManager.h"

using namespace engine;

namespace {
// Hashed once, so the animator is not handed strings on each call.
const int kFSpeed = Animator::StringToHash("fSpeed");
const int kStar = Animator::StringToHash("star");
}  // namespace

void UIWin::Awake() {
  if (!Instance) Instance = this;
}

void UIWin::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void UIWin::SetLabel(const std::string& s) {
  textCoin->text = s;
}

// blockVideo is shown exactly while the button can't be pressed.
void UIWin::SetCoinButton(bool on) {
  btnCoin->interactable = on;
  blockVideo->SetActive(!on);
}

void UIWin::SetExitShown(bool on) {
  btnExit->gameObject()->SetActive(on);
}

void UIWin::OnEnable() {
  // 1. Banner, the animation from the start.
  if (auto* gate = AllInOne::Instance) gate->ShowBanner(true);
  animator->Rebind();
  animator->SetEnabled(true);
  // 2. The attempt's totals.
  auto* sm = ScoreManager::Instance;
  // Read before the pass decision, which may advance the current level; the stars and the event
  // below must name the level just played.
  int level = LevelData::CurLevel();
  // These figures appear only in a scene without a score manager.
  int score = 1000, stars = 1, coins = 322;
  if (sm) {
    score = sm->curScore;
    stars = sm->numberStar;
    coins = sm->coinEarned;
    // 3. Stars only ever rise.
    if (LevelData::GetLevelStar(level) < stars) LevelData::SetLevelStar(level, stars);
    // 4. The pass decision (may unlock and advance the level).
    if (sm->CanNextLevel) sm->CanNextLevel(stars, level, sm->bPlayMaxLevel);
  }
  // bLoadNewLevel is the outcome of CanNextLevel, so it is read after that call. Without a
  // GUIManager the attempt shows as not completed.
  auto* gui = GUIManager::Instance;
  bool passed = gui && gui->bLoadNewLevel;
  auto* snd = SoundScript::Instance;
  // 5. Completed or not.
  if (passed) {
    textTitle->text = "COMPLETE!";
    imgBg->color = _colors[0];
    if (snd) snd->PlayClipWin();
    _bLose = false;
    HideSkip();
  } else {
    if (sm && sm->bShowSkip && !RunReplay::active())
      ShowSkip();
    else
      HideSkip();
    _bLose = true;
    textTitle->text = "Not completed";
    imgBg->color = _colors[1];
    if (snd) snd->PlayClipLose();
  }
  // 6, 7.
  Show(score, coins, stars);
  // Both controls stay off until StarDone schedules them.
  SetCoinButton(false);
  SetExitShown(false);
  // Nothing earned, nothing to multiply: no video is offered for +0.
  ShowVideoOffer(coins > 0 && !RunReplay::active());
  EventLog::Emit("result", {{"level", level}, {"score", score}, {"stars", stars}, {"coins", coins}, {"passed", passed},
                            {"code", RunRecorder::Code()}});
}

void UIWin::ShowVideoOffer(bool on) {
  btnCoin->gameObject()->SetActive(on);
  for (auto& r : videoOffer)
    if (auto* g = r.get()) g->SetActive(on);
}

void UIWin::Show(int score, int coins, int stars) {
  _coinBase = coins;
  // Reopens the payout for this result; a value left from the last opening would make the exit pay
  // nothing.
  _bX2 = false;
  coinX = coins;
  textScore->text = std::to_string(score);
  _bPlay = true;
  _curStar = stars;
  animator->SetInteger(kStar, stars);
  SetLabel("Take " + std::to_string(coins));
  imgCoin->SetActive(true);
  textCoinRandom->text = "+" + std::to_string(coins);
  ReplayLabel();
}

// A replay's result pays nothing: its main button goes back to the game.
void UIWin::ReplayLabel() {
  if (!RunReplay::active()) return;
  SetLabel("BACK");
  imgCoin->SetActive(false);
}

// A failed attempt gets its exit at once, a passed one only after the 1.8 second delay at the end.
// The coin button comes back after 0.1 seconds in both cases.
void UIWin::StarDone() {
  auto* snd = SoundScript::Instance;
  if (!_bLose && snd) snd->AddStar();
  for (int i = 0; i < _curStar && i < static_cast<int>(rects.size()); ++i) rects[static_cast<size_t>(i)]->SetActive(true);
  if (_bLose) {
    BadLogic::bLose = true;
    SetCoinButton(false);
    SetExitShown(true);
    SetLabel("Replay");
    imgCoin->SetActive(false);
  }
  // Repeated because the failed branch has just replaced the label a replay needs.
  ReplayLabel();
  animator->SetFloat(kFSpeed, 0.4f);
  SetCoinButton(false);
  TaskUtil::Schedule(this, [this] { SetCoinButton(true); }, 0.1f);
  TaskUtil::Schedule(this, [this] { SetExitShown(true); }, 1.8f);
}

// Sets the amount a watched video will pay. With 40 coins earned and a value of 3, coinX becomes
// 120 and the text reads "+120".
void UIWin::RandomCoinNext(int value) {
  coinX = value * _coinBase;
  textCoinRandom->text = "+" + std::to_string(coinX);
}

void UIWin::Video(std::function<void(bool)> cb) {
  // Without the advert gate there is no video: refused at once.
  RewardedVideo::Show(std::move(cb));
}

void UIWin::ClickCoin() {
  if (_coinBase <= 0) return;  // the offer is hidden then; a stray call asks for no video
  if (RunReplay::active()) return;  // a replay earns nothing
  if (auto* gate = AllInOne::Instance) gate->PostEventCustom("clickx2Coin" + std::to_string(LevelData::CurLevel()));
  if (auto* s = SoundScript::Instance) s->Click();
  // Update stops advancing the animator from here on, including while the video runs.
  _bPlay = false;
  animator->SetEnabled(false);
  _bX2 = false;
  SetCoinButton(false);
  // The callback may arrive after this screen is destroyed, so it tests the token before touching
  // any member.
  auto alive = std::weak_ptr(aliveToken());
  Video([this, alive](bool success) {
    if (alive.expired()) return;
    auto* gui = GUIManager::Instance;
    bool next = gui && gui->bLoadNewLevel;
    // A watched video pays coinX here and marks the result as paid. With 40 earned and coinX at
    // 120, success gives 120 in all; a refusal leaves the flag false, and the exit then pays the
    // plain 40.
    _bX2 = success;
    SetLabel(next ? "Next Level" : "Continue");
    if (success)
      if (auto* cm = CoinManager::Instance()) cm->PurchaseCoin(coinX);
    imgCoin->SetActive(false);
  });
}

void UIWin::ClickExit() {
  if (auto* s = SoundScript::Instance) s->ClickBack();
  // A replay's result pays nothing: its exit goes back to the saved game.
  if (RunReplay::active()) {
    RunReplay::Leave();
    return;
  }
  // Payment and closing come before EndWin.
  _ExitNow();
  // The same control starts the next attempt.
  if (auto* gui = GUIManager::Instance) gui->EndWin();
}

// _bX2 serves as the paid mark, whether the coins came from a video or from this call.
void UIWin::TakeCoins() {
  if (!_bX2)
    if (auto* cm = CoinManager::Instance()) cm->PurchaseCoin(_coinBase);
  _bX2 = true;
}

void UIWin::_ExitNow() {
  TakeCoins();  // paid: a second exit in the same opening pays nothing
  Close();
}

void UIWin::Close() {
  // StarDone only switches stars on, so they are cleared here for the next opening.
  for (auto& r : rects) r->SetActive(false);
  _bPlay = false;
  if (auto* gui = GUIManager::Instance)
    gui->ShowWin(false);
  else
    gameObject()->SetActive(false);
}

void UIWin::ClickSkip() {
  if (_bClickSkip || RunReplay::active()) return;
  if (auto* s = SoundScript::Instance) s->Click();
  // Blocks a second request while the video is pending. A failed video clears it, and so does the
  // next ShowSkip.
  _bClickSkip = true;
  auto alive = std::weak_ptr(aliveToken());
  // Kept by value, since CanNextLevel may move the current level on inside the callback.
  int level = LevelData::CurLevel();
  Video([this, alive, level](bool success) {
    if (alive.expired()) return;
    if (!success) {
      _bClickSkip = false;
      return;
    }
    // A skipped level is recorded with three stars, and the same count goes into the pass
    // decision.
    LevelData::SetLevelStar(level, 3);
    if (auto* sm = ScoreManager::Instance)
      if (sm->CanNextLevel) sm->CanNextLevel(3, level, true);
    // The true passed above selects the branch of the decision that raises the unlock limit as
    // well as moving on.
    HideSkip();
    _bX2 = true;  // leaves without paying
    Close();
    if (auto* gui = GUIManager::Instance) gui->EndWin();
    if (auto* cam = CameraControl::Instance) cam->FixOnSkip();
  });
  if (auto* gate = AllInOne::Instance) gate->PostEventCustom("clickSkip_" + std::to_string(level));
}

void UIWin::ShowSkip() {
  // Each offer starts with the click guard cleared, so a skip used on an earlier level doesn't
  // block this one.
  btnSkip->SetActive(true);
  _bClickSkip = false;
}

void UIWin::HideSkip() {
  // Also called as the screen goes away, when the scene may already have taken the button.
  if (auto* b = btnSkip.get()) b->SetActive(false);
}

void UIWin::OnDisable() { HideSkip(); }

void UIWin::Update() {
  if (!_bPlay) return;
  // The game is paused: the screen's animation runs on real time.
  animator->Update(Time::unscaledDeltaTime);
}

FB_REGISTER_COMPONENT(UIWin) {
  t.Field("animator", &UIWin::animator);
  t.Field("textScore", &UIWin::textScore);
  t.Field("rects", &UIWin::rects);
  t.Field("textTitle", &UIWin::textTitle);
  t.Field("imgBg", &UIWin::imgBg);
  t.Field("_colors", &UIWin::_colors);
  t.Field("textCoin", &UIWin::textCoin);
  t.Field("imgCoin", &UIWin::imgCoin);
  t.Field("textCoinRandom", &UIWin::textCoinRandom);
  t.Field("btnCoin", &UIWin::btnCoin);
  t.Field("blockVideo", &UIWin::blockVideo);
  t.Field("btnExit", &UIWin::btnExit);
  t.Field("btnSkip", &UIWin::btnSkip);
  t.Field("videoOffer", &UIWin::videoOffer);
  // These fields are used without null checks. videoOffer is left out because ShowVideoOffer
  // accepts an empty list and null entries.
  for (const char* f : {"animator", "textScore", "rects", "textTitle", "imgBg", "textCoin", "imgCoin", "textCoinRandom",
                        "btnCoin", "blockVideo", "btnExit", "btnSkip"})
    t.Require(f);
  // OnEnable reads _colors[0] for a pass and _colors[1] for a failure without testing the size, so
  // content with fewer than two colours is reported here.
  t.Check([](const UIWin& w, std::string& field, std::string& err) {
    if (w._colors.size() >= 2) return true;
    field = "_colors";
    err = "needs the passed and the failed background colours";
    return false;
  });
  t.Operation("StarDone", &UIWin::StarDone);
  t.Operation("RandomCoinNext", &UIWin::RandomCoinNext);
  t.Operation("ClickCoin", &UIWin::ClickCoin);
  t.Operation("ClickExit", &UIWin::ClickExit);
  t.Operation("ClickSkip", &UIWin::ClickSkip);
}
