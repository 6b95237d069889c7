/*
 * Drives the star gauge through direct setters; icons only accumulate through SetStar, so a lower
 * star count shows only after ResetScene.
 */
#include "game/scoring/PanelStar.h"

#include "engine/core/Registry.h"

using namespace engine;

void PanelStar::SetRate(float rate) {
  imgFill->SetFillAmount(rate);
}

void PanelStar::SetStar(int number) {
  for (int i = 0; i < number && i < (int)tStars.size(); ++i) tStars[(size_t)i]->SetActive(true);
}

void PanelStar::ResetScene() {
  for (auto& s : tStars) s->SetActive(false);
}

FB_REGISTER_COMPONENT(PanelStar) {
  t.Field("tStars", &PanelStar::tStars);
  t.Field("imgFill", &PanelStar::imgFill);
  // The setters use both fields without a null check, so the content has to supply them.
  t.Require("tStars").Require("imgFill");
  t.Operation("ResetScene", &PanelStar::ResetScene);
  t.Operation("SetStar", &PanelStar::SetStar);
  t.Operation("SetRate", &PanelStar::SetRate);
}
