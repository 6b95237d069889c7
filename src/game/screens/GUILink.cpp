/*
 * Passes button operations on to the current GUIManager, which is looked up at each call, so no
 * reference has to be wired or kept up to date. Without an instance a call does nothing.
 */
#include "game/screens/GUILink.h"

#include "engine/core/Registry.h"
#include "game/screens/GUIManager.h"

// The argument is an int that serves as a flag: 0 passes false and any other value true. The other
// operations with an argument follow the same rule.
void GUILink::ShowLevels(int b) {
  if (auto* g = GUIManager::Instance) g->ShowLevels(b != 0);
}
void GUILink::ShowSetting(int b) {
  if (auto* g = GUIManager::Instance) g->ShowSetting(b != 0);
}
void GUILink::ToHome() {
  if (auto* g = GUIManager::Instance) g->ToHome();
}
void GUILink::EndWin() {
  if (auto* g = GUIManager::Instance) g->EndWin();
}
void GUILink::Flip() {
  if (auto* g = GUIManager::Instance) g->Flip();
}
void GUILink::ShowLoading() {
  if (auto* g = GUIManager::Instance) g->ShowLoading();
}

void GUILink::ShowSkin(int b) {
  if (auto* g = GUIManager::Instance) g->ShowSkin(b != 0);
}
void GUILink::ShowSkinSim(int b) {
  if (auto* g = GUIManager::Instance) g->ShowSkinSim(b != 0);
}
void GUILink::ShowWeapon(int b) {
  if (auto* g = GUIManager::Instance) g->ShowWeapon(b != 0);
}
void GUILink::ShowPoseSim(int b) {
  if (auto* g = GUIManager::Instance) g->ShowPoseSim(b != 0);
}
void GUILink::ShowVehicle(int b) {
  if (auto* g = GUIManager::Instance) g->ShowVehicle(b != 0);
}

// These strings are the names under which the operations are registered, so renaming a method here
// does not change them, while changing a string breaks content that uses it.
FB_REGISTER_COMPONENT(GUILink) {
  t.Operation("ShowLevels", &GUILink::ShowLevels);
  t.Operation("ShowSetting", &GUILink::ShowSetting);
  t.Operation("ToHome", &GUILink::ToHome);
  t.Operation("EndWin", &GUILink::EndWin);
  t.Operation("Flip", &GUILink::Flip);
  t.Operation("ShowLoading", &GUILink::ShowLoading);
  t.Operation("ShowSkin", &GUILink::ShowSkin);
  t.Operation("ShowSkinSim", &GUILink::ShowSkinSim);
  t.Operation("ShowWeapon", &GUILink::ShowWeapon);
  t.Operation("ShowPoseSim", &GUILink::ShowPoseSim);
  t.Operation("ShowVehicle", &GUILink::ShowVehicle);
}
