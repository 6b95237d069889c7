#pragma once
// Lets the screens of a template reach the scene's screen flow: each operation forwards to
// GUIManager::Instance (a button of a template cannot name an object outside it).
#include "engine/core/Object.h"

class GUILink : public engine::Component {
 public:
  void ShowLevels(int b);
  void ShowSetting(int b);
  void ToHome();
  void EndWin();
  void Flip();
  void ShowLoading();
  void ShowSkin(int b);
  void ShowSkinSim(int b);
  void ShowWeapon(int b);
  void ShowPoseSim(int b);
  void ShowVehicle(int b);
  unsigned frameCalls() const override { return 0; }
};
