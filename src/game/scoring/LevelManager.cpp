/*
 * Decides whether an attempt passes its level, moves the stored progress on and redraws the level
 * list from it. LevelData holds the progress; bUnlocked, numbersStar and curLevel are copies that
 * SyncLevel refreshes, so changes go to LevelData first and SyncLevel follows. The result screen
 * reaches CanNextLevel through the hook placed on ScoreManager and reads the answer from
 * GUIManager's bLoadNewLevel. Taps on the list arrive through each button's cb in CbButton.
 */
#include "game/scoring/LevelManager.h"

#include <algorithm>

#include "engine/core/Events.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/ui/Widgets.h"
#include "game/ads/AllInOne.h"
#include "game/flow/LevelData.h"
#include "game/flow/MapManager.h"
#include "game/presentation/SoundScript.h"
#include "game/scoring/ButtonLevel.h"
#include "game/scoring/ScoreManager.h"
#include "game/screens/GUIManager.h"

using namespace engine;

// Buttons listed in the content take precedence; root is searched only when that list is empty.
// The button count then replaces maxLevel, which keeps its configured value if no button was
// found.
void LevelManager::Awake() {
  if (!Instance) Instance = this;
  if (buttonLevels.empty())
    if (auto* r = root.get())
      for (auto* b : r->GetComponentsInChildren<ButtonLevel>(true)) buttonLevels.push_back(b->ref<ButtonLevel>());
  if (!buttonLevels.empty()) maxLevel = static_cast<int>(buttonLevels.size());
}

void LevelManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
  // The hook captures this, so it must not outlive the object.
  if (auto* sm = ScoreManager::Instance) sm->CanNextLevel = nullptr;
}

void LevelManager::Start() {
  if (auto* sm = ScoreManager::Instance)
    sm->CanNextLevel = [this](int star, int level, bool b) { CanNextLevel(star, level, b); };
  // SyncLevel indexes both arrays up to maxLevel, so they are sized before it is called.
  bUnlocked.assign(static_cast<size_t>(maxLevel), false);
  numbersStar.assign(static_cast<size_t>(maxLevel), 0);
  for (size_t i = 0; i < buttonLevels.size(); ++i) {
    if (auto* b = buttonLevels[i].get()) {
      b->Init(static_cast<int>(i));
      b->cb = [this](int id) { CbButton(id); };
    }
  }
  SyncLevel(true);
}

void LevelManager::EmitLevel() {
  EventLog::Emit("level", {{"current", LevelData::CurLevel()}, {"max_unlocked", LevelData::MaxLevelUnlocked()}});
}

// Rereads everything from LevelData. The map is built only when bCreate is true; other callers
// just refresh the list and caption.
void LevelManager::SyncLevel(bool bCreate) {
  curLevel = LevelData::CurLevel();
  if (auto* t = textLevel.get()) t->text = "LEVEL " + std::to_string(curLevel + 1);
  if (bCreate)
    if (auto* mm = MapManager::Instance) mm->CreateMap(curLevel);
  int maxUnlocked = LevelData::MaxLevelUnlocked();
  for (int i = 0; i < maxLevel; ++i) {
    auto idx = static_cast<size_t>(i);
    ButtonLevel* b = idx < buttonLevels.size() ? buttonLevels[idx].get() : nullptr;
    bUnlocked[idx] = maxUnlocked >= i;
    if (b) b->SetUnlock(bUnlocked[idx]);
    numbersStar[idx] = LevelData::GetLevelStar(i);
    if (b) b->SetStar(numbersStar[idx]);
    if (i == curLevel) {
      // Must follow SetUnlock, which would otherwise replace the current look with the unlocked
      // one.
      if (b) b->SetCurrent();
      CheckLevelPlay(curLevel);
    }
  }
}

// SyncCountLevel raises the stored attempt count, so each call with the highest unlocked level
// counts one more attempt. For other levels the count is left alone and the skip offer is
// withdrawn.
void LevelManager::CheckLevelPlay(int level) {
  auto* sm = ScoreManager::Instance;
  if (level == LevelData::MaxLevelUnlocked()) {
    if (sm) {
      sm->bPlayMaxLevel = true;
      sm->SyncCountLevel(level);
    }
  } else if (sm) {
    sm->bPlayMaxLevel = false;
    sm->bShowSkip = false;
  }
}

void LevelManager::CanNextLevel(int star, int level, bool bPlayMaxlevel) {
  auto* gui = GUIManager::Instance;
  auto* mm = MapManager::Instance;
  // Without a map manager one star is enough to pass.
  int need = mm ? mm->StarNeed(level) : 1;
  // After the last level the player stays on it (its map is built afresh).
  int last = std::max(0, maxLevel - 1);
  if (star < need) {
    if (gui) gui->bLoadNewLevel = false;
  } else {
    if (bPlayMaxlevel) {
      int before = LevelData::MaxLevelUnlocked();
      // Levels are zero-based. With 50 levels, passing index 4 as the highest unlocked raises the
      // limit to 5, while passing index 49 leaves it at 49.
      int m = std::max(0, std::min(before + 1, last));
      LevelData::SetMaxLevelUnlocked(m);
      LevelData::SetCurLevel(std::min(LevelData::CurLevel() + 1, last));
      // Passing the last level unlocks nothing, so it reports nothing.
      if (m > before)
        if (auto* gate = AllInOne::Instance) gate->PostEventCustom("Unlocklevel" + std::to_string(LevelData::CurLevel()));
    } else {
      // Replaying an earlier level moves on by one without touching the unlock limit.
      LevelData::SetCurLevel(std::min(LevelData::CurLevel() + 1, last));
    }
    if (gui) gui->bLoadNewLevel = true;
    EmitLevel();
  }
  SyncLevel(false);
}

// A locked level stays locked; the player is told so: the button shakes, a refusing click, and a
// line naming the level to pass.
void LevelManager::Locked(int id) {
  if (auto* s = SoundScript::Instance) s->ClickBack();
  if (auto* b = buttonLevels[static_cast<size_t>(id)].get()) b->Shake();
  auto* t = textLocked.get();
  if (!t) return;
  // The highest unlocked index is shown one-based: index 3 reads as level 4.
  t->text = "Pass level " + std::to_string(LevelData::MaxLevelUnlocked() + 1) + " first";
  t->gameObject()->SetActive(true);
  // An earlier tap's countdown would otherwise hide the new message too soon.
  StopTask(_hideLocked);
  _hideLocked = StartTask(IeHideLocked());
}

Task LevelManager::IeHideLocked() {
  co_await WaitRealSeconds(lockedSeconds);
  if (auto* t = textLocked.get()) t->gameObject()->SetActive(false);
}

void LevelManager::CbButton(int id) {
  if (id < 0 || id >= maxLevel) return;
  if (!bUnlocked[static_cast<size_t>(id)]) {
    // Locked indexes buttonLevels directly, and maxLevel can exceed the list when no buttons were
    // found.
    if (static_cast<size_t>(id) < buttonLevels.size()) Locked(id);
    return;
  }
  auto* gui = GUIManager::Instance;
  if (id == curLevel) {
    if (auto* s = SoundScript::Instance) s->ClickBack();
    if (gui) gui->ShowLevels(false);
    return;
  }
  if (auto* s = SoundScript::Instance) s->AddStar();
  CheckLevelPlay(id);
  // SyncLevel takes the current level from LevelData, so the choice is stored before the refresh.
  LevelData::SetCurLevel(id);
  SyncLevel(false);
  EmitLevel();
  if (gui) {
    gui->ShowLevels(false);
    gui->bLoadNewLevel = true;
    gui->EndWin();
  }
}

FB_REGISTER_COMPONENT(LevelManager) {
  t.Field("buttonLevels", &LevelManager::buttonLevels);
  t.Field("root", &LevelManager::root);
  t.Field("maxLevel", &LevelManager::maxLevel);
  t.Field("textLevel", &LevelManager::textLevel);
  t.Field("textLocked", &LevelManager::textLocked);
  t.Field("lockedSeconds", &LevelManager::lockedSeconds);
  t.Operation("CbButton", &LevelManager::CbButton);
}
