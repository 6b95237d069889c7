/*
 * Runs one skin shop, for ragdoll outfits or pusher skins as classSkin says: both read their own
 * rules, store keys and worn id through the same code. SyncData turns stored ownership and the
 * highest unlocked level into bUnlocks and bCanUnlocks, which the taps, the panel and the purchase
 * then rely on. A tap sets _idCurrent and _indexCurrent, and buying or choosing acts on that pair,
 * stores the result, rebuilds the character through Wear and closes through Exit. OnNewLevel
 * offers a reward skin outside the shop and, when it is taken, uses the same storing and wearing
 * steps.
 */
#include "game/collections/SkinManager.h"

#include "engine/core/Events.h"
#include "engine/core/Registry.h"
#include "game/ads/AllInOne.h"
#include "game/collections/ButtonSkin.h"
#include "game/collections/CharracterManager.h"
#include "game/collections/PanelPreview.h"
#include "game/collections/PayToUnlock.h"
#include "game/collections/ShopEvents.h"
#include "game/collections/SkinContainer.h"
#include "game/collections/UINewSkin.h"
#include "game/flow/LevelData.h"
#include "game/flow/PlayerControlManager.h"
#include "game/flow/TaskUtil.h"
#include "game/presentation/SoundScript.h"
#include "game/pusher/PlayerSimulator.h"
#include "game/scoring/CoinManager.h"
#include "game/screens/GUIManager.h"

using namespace engine;

namespace {
void Click() {
  if (auto* s = SoundScript::Instance) s->Click();
}
void AddStar() {
  if (auto* s = SoundScript::Instance) s->AddStar();
}
}  // namespace

SkinContainer* SkinManager::Skins() const {
  auto* pcm = PlayerControlManager::Instance;
  return pcm ? pcm->skinContainer.get() : nullptr;
}

const std::vector<ValueUnlock>* SkinManager::Table() const {
  SkinContainer* s = Skins();
  if (!s) return nullptr;
  return classSkin == ClassSkin::Player ? &s->valueUnlocks : &s->ValueUnlocksSim;
}

const ValueUnlock* SkinManager::Entry(int id) const {
  SkinContainer* s = Skins();
  return s ? s->Rule(classSkin, id) : nullptr;
}

int SkinManager::WornSkin() const {
  return classSkin == ClassSkin::Player ? LevelData::CurSkin() : LevelData::CurSkinSim();
}

// ------------------------------------------------------------------------------------- set-up

void SkinManager::Awake() {
  // kNone marks that nothing has been tapped yet. The ownership stored below has to be in place
  // before Start, whose SyncData reads it.
  _idCurrent = _indexCurrent = kNone;
  btns = root->GetComponentsInChildren<ButtonSkin>(true);
  // The first button's skin is always owned.
  if (!btns.empty()) TaskUtil::SetInt(StoreKeys::SkinUnlock(ClassSkinName(classSkin), btns[0]->id), 1);
}

void SkinManager::Start() {
  Ref<SkinManager> self = ref<SkinManager>();
  if (auto* g = GUIManager::Instance)
    g->RegisterOnNewLevel([self] {
      // The callback may be called after this shop is gone; the ref then gives null and nothing
      // happens.
      if (auto* m = self.get()) m->OnNewLevel();
    });
  bUnlocks.assign(btns.size(), false);
  bCanUnlocks.assign(btns.size(), false);
  SyncData();
  HidePanel();
  _panelPreview->ShowChoose(false);
  ShowWornFace();
}

void SkinManager::ShowWornFace() {
  if (auto* c = _charracterManager.get()) c->createCharractor(WornSkin());
}

// Leaves the choose control alone, so callers that want the panel fully cleared also call
// ShowChoose(false).
void SkinManager::HidePanel() {
  PanelPreview* p = _panelPreview.get();
  p->ShowCoin(false, "");
  p->ShowVideo(false, "");
  p->ShowLock(false, "");
  p->SetName("");
}

void SkinManager::OnShow() {
  // Cleared first, because ShowStageOnOpen may return early or set just the name, and an earlier
  // price or lock would otherwise stay up.
  HidePanel();
  _panelPreview->ShowChoose(false);
  ShowStageOnOpen();
}

// The stage is never empty when the shop opens: it shows the look tried on last, with the price,
// lock or wear control its tap showed (a second tap on it still does nothing), or else the worn
// look with its name alone.
void SkinManager::ShowStageOnOpen() {
  SkinContainer* s = Skins();
  int worn = WornSkin();
  // With skin 2 worn and skin 4 tapped last, the stage shows 4 and its panel. If the last tap was
  // on 2 itself, or on nothing, it shows 2 with its name.
  bool tried = _idCurrent != kNone && _idCurrent != worn && _indexCurrent >= 0 &&
               _indexCurrent < static_cast<int>(btns.size());
  int id = tried ? _idCurrent : worn;
  const ValueUnlock* rule = Entry(id);
  if (!s || !rule) return;
  s->ShowPreview(true);
  s->CreatePreview(id, classSkin == ClassSkin::Player);
  _panelPreview->SetName(rule->nameDisplay);
  if (tried) ShowPanel(*rule, _indexCurrent);
}

// Rebuilds both lists and every button's marks from stored values, so it has to run after any
// change of ownership, level or worn skin for the shop to show it.
void SkinManager::SyncData() {
  _curSkin = WornSkin();
  int maxLevel = LevelData::MaxLevelUnlocked();
  bUnlocks.resize(btns.size(), false);
  bCanUnlocks.resize(btns.size(), false);
  Ref<SkinManager> self = ref<SkinManager>();
  for (size_t i = 0; i < btns.size(); ++i) {
    ButtonSkin* b = btns[i];
    b->index = static_cast<int>(i);
    b->cb = [self](int id, int index) {
      if (auto* m = self.get()) m->CallBack(id, index);
    };
    const ValueUnlock* rule = Entry(b->id);
    // Levels count from 0 here: a rule that needs 4 is closed at a highest level of 3 and opens at
    // 4. A button without a rule stays locked.
    bool canUnlock = rule && maxLevel >= rule->levelNeedUnlock;
    bCanUnlocks[i] = canUnlock;
    // A skin still locked by level shows as not owned, whatever is stored.
    bUnlocks[i] = canUnlock && TaskUtil::GetInt(StoreKeys::SkinUnlock(ClassSkinName(classSkin), b->id), 0) == 1;
    // Lock and CanUnLock are never both on: below the level only the lock shows, past it the price
    // mark shows until the skin is owned.
    b->Lock(!canUnlock);
    b->CanUnLock(canUnlock && !bUnlocks[i]);
    b->Current(b->id == _curSkin);
  }
}

// ------------------------------------------------------------------------------------- a tap

void SkinManager::CallBack(int id, int index) {
  // A repeated tap would make the model walk in again and send the event twice.
  if (id == _idCurrent) return;
  // ShowPanel reads both lists by this index without a check of its own; SyncData keeps them as
  // long as btns.
  if (index < 0 || index >= static_cast<int>(btns.size())) return;
  const ValueUnlock* rule = Entry(id);
  if (!rule) return;
  Click();
  _idCurrent = id;
  _indexCurrent = index;
  _curSkin = WornSkin();
  _panelPreview->SetName(rule->nameDisplay);
  if (SkinContainer* s = Skins()) {
    s->ShowPreview(true);
    s->CreatePreview(id, classSkin == ClassSkin::Player);
  }
  // True once the level is reached, even for an owned skin, so "locked" is sent only for a skin
  // below its level.
  bool buyable = ShowPanel(*rule, index);
  ShopEvents::Emit(shopName(), id, buyable ? "preview" : "locked");
}

// Shows exactly one of wear, coin price, video price or lock. Each branch sets all four controls,
// so nothing is left over from the skin shown before.
bool SkinManager::ShowPanel(const ValueUnlock& rule, int index) {
  PanelPreview* p = _panelPreview.get();
  bool owned = bUnlocks[static_cast<size_t>(index)];
  bool buyable = bCanUnlocks[static_cast<size_t>(index)];
  if (owned) {
    p->ShowCoin(false, "");
    p->ShowVideo(false, "");
    p->ShowLock(false, "");
    p->ShowChoose(true);
  } else if (buyable) {
    p->ShowChoose(false);
    std::string price = std::to_string(rule.valueToUnlock);
    if (rule.typeUnlock == TypeUnlock::Video) {
      p->ShowVideo(true, price);
      p->ShowCoin(false, "");
    } else {
      p->ShowCoin(true, price);
      p->ShowVideo(false, "");
    }
    p->ShowLock(false, "");
  } else {
    p->ShowChoose(false);
    p->ShowCoin(false, "");
    p->ShowVideo(false, "");
    // The level as the level list and the home screen's caption number it.
    p->ShowLock(true, "LEVEL " + std::to_string(rule.levelNeedUnlock + 1));
  }
  return buyable;
}

// ------------------------------------------------------------------------------------- buying and wearing

void SkinManager::ClickUnlock() {
  Click();
  if (_indexCurrent < 0 || _indexCurrent >= static_cast<int>(btns.size())) return;
  const ValueUnlock* rule = Entry(_idCurrent);
  if (!rule) return;
  // Only a buyable skin that is not owned yet is for sale (its price is showing).
  size_t i = static_cast<size_t>(_indexCurrent);
  // The lists are tested again here, so a press while the skin is locked or already owned starts
  // no payment.
  if (!bCanUnlocks[i] || bUnlocks[i]) return;
  int id = _idCurrent;
  PayToUnlock(*this, rule->typeUnlock, rule->valueToUnlock, [id](SkinManager& m, bool ok) {
    // A video that finished after the user moved to another skin unlocks nothing else.
    if (ok && m._idCurrent == id) m.UnlockNow();
  });
  // Posted when the video is asked for, whether or not the skin ends up unlocked.
  if (rule->typeUnlock == TypeUnlock::Video)
    if (auto* gate = AllInOne::Instance) gate->PostEventCustom("UnlockskinVideo" + rule->nameDisplay);
}

// Writes only the stored key; bUnlocks follows at the next SyncData.
void SkinManager::StoreOwned(int index) {
  if (index < 0 || index >= static_cast<int>(btns.size())) return;
  TaskUtil::SetInt(StoreKeys::SkinUnlock(ClassSkinName(classSkin), btns[static_cast<size_t>(index)]->id), 1);
}

void SkinManager::UnlockNow() {
  // Stored before Exit, whose SyncData reads the key back and marks the button as owned.
  StoreOwned(_indexCurrent);
  ShopEvents::Emit(shopName(), _idCurrent, "buy");
  Wear(_idCurrent);
  AddStar();
  Exit();
}

// Saves the worn id, then replaces the live character so that the new look is in play at once.
// Without a PlayerControlManager only the saved id changes.
void SkinManager::Wear(int id) {
  auto* pcm = PlayerControlManager::Instance;
  // Read before the new id is saved; afterwards it would always equal id and the "skin" event
  // below would never be sent.
  int before = WornSkin();
  if (classSkin == ClassSkin::Player) {
    LevelData::SetCurSkin(id);
    if (pcm) {
      pcm->DestroyPlayer();
      pcm->CreatePlay(id, 1);
    }
  } else {
    LevelData::SetCurSkinSim(id);
    if (pcm) {
      // The new look keeps the pose the player chose for the pusher.
      PoseStart pose = pcm->playerSimulator ? pcm->playerSimulator->poseStart : PoseStart::KickA;
      // The pose is read before this call because it belongs to the old pusher; the new one gets
      // it back once made.
      pcm->DestroySim(id);
      pcm->CreateSim(id);
      if (pcm->playerSimulator) pcm->playerSimulator->poseStart = pose;
    }
  }
  _curSkin = id;
  ShowWornFace();
  ShopEvents::Emit(shopName(), id, "select");
  if (id != before) EventLog::Emit("skin", {{"class", ClassSkinName(classSkin)}, {"id", id}});
}

void SkinManager::ClickChoose() {
  if (_indexCurrent < 0 || _indexCurrent >= static_cast<int>(btns.size())) return;
  // A skin being tried on but not owned cannot be worn from here.
  if (!bUnlocks[static_cast<size_t>(_indexCurrent)]) return;
  AddStar();
  Wear(_idCurrent);
  Exit();
}

void SkinManager::ClickExit() { Exit(); }

void SkinManager::Exit() {
  // Brings the buttons up to date but keeps _idCurrent and _indexCurrent, from which
  // ShowStageOnOpen picks the look for the next opening.
  SyncData();
  if (auto* g = GUIManager::Instance) {
    if (classSkin == ClassSkin::Player)
      g->ShowSkin(false);
    else
      g->ShowSkinSim(false);
  }
  if (SkinContainer* s = Skins()) s->ShowPreview(false);
  HidePanel();
  _panelPreview->ShowChoose(false);
  ShopEvents::Emit(shopName(), _idCurrent == kNone ? -1 : _idCurrent, "close");
}

// ------------------------------------------------------------------------------------- the reward offer

void SkinManager::OnNewLevel() {
  auto* gate = AllInOne::Instance;
  // Returns before anything is stored, so a level reached with no video to show does not use up
  // its offer.
  if (!gate || !gate->CheckVideoAds()) return;
  SkinContainer* s = Skins();
  if (!s) return;
  bool pusherShop = classSkin == ClassSkin::Sim;
  int level = LevelData::CurLevel();
  for (const RewardSkin& r : s->rewardSkins) {
    // An offer comes three levels after its levelReward: a value of 2 matches level 5 only. Each
    // shop takes just the rows of its own class.
    if (r.bPusher != pusherShop || r.levelReward + 3 != level) continue;
    // The key is by level alone, so a level makes at most one offer, whichever shop makes it.
    std::string key = StoreKeys::LevelNewSkinShowed(level);
    if (TaskUtil::GetInt(key, 0) != 0) continue;
    // Stored before the offer is shown, so turning it down and playing the level again does not
    // bring it back.
    TaskUtil::SetInt(key, 1);
    // The ownership test below reads bUnlocks, which must be fresh at this point.
    SyncData();
    _idReadNewSkin = r.curIDReal;
    _idIndexBtn = 0;
    for (size_t i = 0; i < btns.size(); ++i)
      if (btns[i]->id == r.curIDReal) {
        _idIndexBtn = static_cast<int>(i);
        break;
      }
    // Already owned: the level's offer is used up all the same.
    if (_idIndexBtn < static_cast<int>(bUnlocks.size()) && bUnlocks[static_cast<size_t>(_idIndexBtn)]) continue;
    s->ShowPreview(true);
    // The flag is turned round: CreatePreview wants true for an outfit, while bPusher is true for
    // a pusher skin.
    s->CreatePreview(r.curIDReal, !r.bPusher);
    Ref<SkinManager> self = ref<SkinManager>();
    _uiNewSkin->ShowSkin(
        r.bPusher,
        [self] {
          if (auto* m = self.get()) m->UnlickNewSkin();
        },
        [self] {
          if (auto* m = self.get()) m->ExitNewSkin();
        });
    return;
  }
}

void SkinManager::UnlickNewSkin() {
  // StoreOwned and Wear work on the current selection, so the offered skin becomes that first.
  // This path does not go through Exit, so it syncs and hides the stage itself and sends no
  // "close" event.
  _idCurrent = _idReadNewSkin;
  _indexCurrent = _idIndexBtn;
  StoreOwned(_indexCurrent);
  ShopEvents::Emit(shopName(), _idCurrent, "buy");
  Wear(_idCurrent);
  AddStar();
  SyncData();
  if (SkinContainer* s = Skins()) s->ShowPreview(false);
}

void SkinManager::ExitNewSkin() {
  if (SkinContainer* s = Skins()) s->ShowPreview(false);
}

FB_REGISTER_COMPONENT(SkinManager) {
  t.Field("classSkin", &SkinManager::classSkin);
  t.Field("root", &SkinManager::root);
  t.Field("_panelPreview", &SkinManager::_panelPreview);
  t.Field("_uiNewSkin", &SkinManager::_uiNewSkin);
  t.Field("_charracterManager", &SkinManager::_charracterManager);
  // These three are used without a null check; _charracterManager may be left out, as ShowWornFace
  // tests it.
  t.Require("root").Require("_panelPreview").Require("_uiNewSkin");
  t.Operation("OnShow", &SkinManager::OnShow);
  t.Operation("SyncData", &SkinManager::SyncData);
  t.Operation("ClickChoose", &SkinManager::ClickChoose);
  t.Operation("ClickUnlock", &SkinManager::ClickUnlock);
  t.Operation("ClickExit", &SkinManager::ClickExit);
}
