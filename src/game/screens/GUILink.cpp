#include "game/screens/GUILink.h"

#include "engine/core/Registry.h"
#include "game/screens/GUIManager.h"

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

FB_REGISTER_COMPONENT(GUILink) {
  t.Operation("ShowLevels", &GUILink::ShowLevels);
  t.Operation("ShowSetting", &GUILink::ShowSetting);
  t.Operation("ToHome", &GUILink::ToHome);
  t.Operation("EndWin", &GUILink::EndWin);
  t.Operation("Flip", &GUILink::Flip);
  t.Operation("ShowLoading", &GUILink::ShowLoading);
}
