#include "game/flow/NewBar.h"

#include <cmath>

#include "engine/anim/Animator.h"

using namespace engine;

void NewBar::Awake() {
  // Still until the play screen starts it.
  animator->SetEnabled(false);
}

void NewBar::Show(bool b, float fSpeed) {
  _swinging = b;
  animator->SetEnabled(b);
  animator->SetFloat(FSpeed, fSpeed + 0.1f);
}

float NewBar::GetRatio() const {
  if (maxValue <= 0) return 0;
  // The needle turns about the depth axis; its rotation's depth component is sin(angle / 2).
  float y = std::fabs(pivot->localRotation().z);
  y = std::clamp(y, 0.f, maxValue);
  if (y == 0) return 0;
  return y / maxValue;
}

void NewBar::ResetBar() {
  animator->Rebind();
}

bool NewBar::IsSwinging() const {
  return _swinging && animator->isActiveAndEnabled();
}

FB_REGISTER_COMPONENT(NewBar) {
  t.Field("animator", &NewBar::animator);
  t.Field("pivot", &NewBar::pivot);
  t.Field("maxValue", &NewBar::maxValue);
  t.Require("animator").Require("pivot");
}
