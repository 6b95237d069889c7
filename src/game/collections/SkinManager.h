#pragma once
// One skin shop: the ragdoll's outfits (Player) or the pusher's skins (Sim). Shows which skins are
// locked, buyable, owned and worn, previews a tapped skin on the preview stage, sells it for coins
// or a rewarded video, wears it, and offers a free skin for a video when a reward level comes.
//
// It sits on an object that is always active (the offers run whether or not the shop was ever
// opened); its buttons live under `root` on the shop's screen.
#include <vector>

#include "engine/core/Object.h"
#include "game/collections/SkinTypes.h"

class ButtonSkin;
class CharracterManager;
class PanelPreview;
class UINewSkin;
class SkinContainer;

class SkinManager : public engine::Component {
 public:
  static constexpr int kNone = 9999;

  ClassSkin classSkin = ClassSkin::Player;
  std::vector<ButtonSkin*> btns;
  engine::Ref<engine::GameObject> root;
  std::vector<bool> bUnlocks;
  std::vector<bool> bCanUnlocks;
  engine::Ref<PanelPreview> _panelPreview;
  engine::Ref<UINewSkin> _uiNewSkin;
  // The face on the home screen's button of this shop: shows the worn skin (optional).
  engine::Ref<CharracterManager> _charracterManager;
  int _curSkin = 0;
  int _idReadNewSkin = 0, _idIndexBtn = 0;
  int _idCurrent = kNone, _indexCurrent = kNone;

  void OnShow();
  void SyncData();
  void CallBack(int id, int index);
  void ClickChoose();
  void ClickUnlock();
  void ClickExit();
  // The reward offer, run each time the play screen shows.
  void OnNewLevel();

  // The shop's name in the "shop" events and screen switches.
  const char* shopName() const { return classSkin == ClassSkin::Player ? "skin" : "skin_sim"; }

  void Awake() override;
  void Start() override;
  unsigned frameCalls() const override { return 0; }

 private:
  const std::vector<ValueUnlock>* Table() const;
  const ValueUnlock* Entry(int id) const;
  int WornSkin() const;
  void HidePanel();
  // The price, lock or wear control of the look on button `index`; true when it is buyable or
  // owned (its level reached).
  bool ShowPanel(const ValueUnlock& rule, int index);
  void ShowStageOnOpen();
  void UnlockNow();
  void Wear(int id);
  void ShowWornFace();
  void Exit();
  void StoreOwned(int index);
  void UnlickNewSkin();
  void ExitNewSkin();
  SkinContainer* Skins() const;
};
