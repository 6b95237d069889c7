// The screen flow's switches between attempts and the other screens: next attempt, back home,
// the level list, the shops, settings, the dialogs, the rate-us request and the internet check.
#include <memory>

#include "engine/core/Events.h"
#include "game/collections/LineUI.h"
#include "game/flow/BadLogic.h"
#include "game/flow/LevelData.h"
#include "game/flow/MapManager.h"
#include "game/flow/PlayerControlManager.h"
#include "game/presentation/FireworkScript.h"
#include "game/presentation/SoundScript.h"
#include "game/scoring/ScoreManager.h"
#include "game/screens/GUIManager.h"

using namespace engine;

namespace {
SoundScript* Sound() { return SoundScript::Instance; }
void SetActive(Ref<GameObject>& r, bool b) {
  if (auto* g = r.get()) g->SetActive(b);
}
}  // namespace

void GUIManager::EmitScreen(const char* name, bool active) {
  EventLog::Emit("screen", {{"name", name}, {"active", active}});
}

void GUIManager::ShowLevels(bool b) {
  if (b) {
    if (auto* s = Sound()) {
      s->Click();
      s->PopShow();
    }
  }
  SetActive(uiLevel, b);
  EmitScreen("levels", b);
}

// The two skin shops (the ragdoll's and the pusher's) open alike: the music pauses while one is
// up, and opening loads its list.
void GUIManager::ShowSkinShop(bool b, Ref<GameObject>& screen, const char* name, UIEvent<>& load,
                              UIEvent<>& onShow) {
  if (auto* s = Sound()) s->PauseMusic(b);
  SetActive(screen, b);
  EmitScreen(name, b);
  if (b) {
    if (auto* s = Sound()) s->PopShow();
    load.Invoke();
    onShow.Invoke();
  }
}

void GUIManager::ShowSkin(bool b) { ShowSkinShop(b, uiSkin, "skin", loadSkinPlayer, onShowSkinPlayer); }

void GUIManager::ShowSkinSim(bool b) { ShowSkinShop(b, uiSkinSim, "skin_sim", loadSkinSim, onShowSkinSim); }

// The weapon and pose shops open alike: guide lines off, the shop's list loaded, the skin
// buttons and the home screen hidden; closing brings the line and the home screen back.
void GUIManager::ShowShop(bool b, engine::UIEvent<>& load, Ref<GameObject>& screen, const char* name) {
  if (b) {
    OffLine();
    load.Invoke();
    SetActive(btnSinPlayer, false);
    SetActive(btnSkinSim, false);
    ShowHome(false);
    if (auto* s = Sound()) {
      s->Click();
      s->PopShow();
    }
  } else {
    if (auto* l = lineUI.get()) l->gameObject()->SetActive(true);
    ShowHome(true);
    if (auto* s = Sound()) s->ClickBack();
  }
  SetActive(screen, b);
  EmitScreen(name, b);
}

void GUIManager::ShowWeapon(bool b) { ShowShop(b, loadSkinWeapon, uiWeapon, "weapon"); }
void GUIManager::ShowPoseSim(bool b) { ShowShop(b, loadPoseSim, uiPoseSim, "pose"); }

void GUIManager::ShowVehicle(bool b) {
  if (b) {
    SetActive(uiVehicle, true);
    ShowHome(false);
    if (auto* p = uiPlay.get()) p->SetActive(false);
    if (auto* pcm = PlayerControlManager::Instance) pcm->ShowBar(false);
  } else {
    ShowHome(true);
    if (auto* p = uiPlay.get()) p->SetActive(true);
    SetActive(uiVehicle, false);
  }
  EmitScreen("vehicle", b);
}

void GUIManager::ShowSetting(bool b) {
  if (auto* s = Sound()) {
    if (b) {
      s->Click();
      s->PopShow();
    } else {
      s->ClickBack();
    }
  }
  SetActive(uISetting, b);
  EmitScreen("settings", b);
}

void GUIManager::ShowCoin(const std::string& cur, const std::string& need, int c) {
  if (NotEnoughCoinShow) NotEnoughCoinShow(cur, need, c);
}

void GUIManager::ShowNotAds() {
  if (NotAdsShow) NotAdsShow();
}

void GUIManager::ShowLoading() {
  if (LoadingShow) {
    LoadingShow();
  } else {
    // Without a loading overlay nothing else closes the result screen.
    ShowWin(false);
  }
}

void GUIManager::EndWin() {
  _bFlip = true;
  auto* pcm = PlayerControlManager::Instance;
  if (pcm) pcm->LoadNewMode();
  ShowLoading();
  if (auto* sm = ScoreManager::Instance) sm->ResetScore();
  if (pcm) pcm->ResetScene();
  ShowHome(true);
  ShowPlay(true);
  ShowPlaying(false);
  SetActive(btnSinPlayer, true);
  SetActive(btnSkinSim, true);
  if (pcm) pcm->ResetScene();
  auto* mm = MapManager::Instance;
  if (bLoadNewLevel) {
    if (mm) {
      mm->DestroyMap();
      mm->CreateMap(LevelData::CurLevel());
    }
    bLoadNewLevel = false;
  } else if (mm) {
    mm->ResetMap();
  }
}

void GUIManager::ToHome() {
  _bFlip = true;
  StopAllTasks();
  auto* pcm = PlayerControlManager::Instance;
  if (pcm) pcm->LoadNewMode();
  ShowLoading();
  if (auto* sm = ScoreManager::Instance) sm->ResetScore();
  ShowHome(true);
  ShowPlay(true);
  ShowPlaying(false);
  SetActive(btnSinPlayer, true);
  SetActive(btnSkinSim, true);
  if (pcm) pcm->ResetScene();
  if (auto* mm = MapManager::Instance) mm->ResetMap();
  if (auto* f = fireWork.get()) f->ResetGO();
}

Task GUIManager::IeRateUs() {
  while (BadLogic::bLoading) co_await NextFrame();
  SetActive(uiRate, true);
  EmitScreen("rate", true);
}

Task GUIManager::IeCheckInterNet() {
  if (!InternetRequest) co_return;
  // The answer may come after this task was stopped: it writes into shared state only.
  struct State {
    bool done = false, failed = false;
  };
  auto st = std::make_shared<State>();
  InternetRequest([st](bool err) {
    st->failed = err;
    st->done = true;
  });
  while (!st->done) co_await NextFrame();
  if (st->failed && NotInternetShow) NotInternetShow();
}
