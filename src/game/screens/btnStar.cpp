/*
 * Keeps one star's index and hands it to the stored callback on a click; a click before Setup, or
 * with an empty callback, does nothing.
 */
#include "game/screens/btnStar.h"

#include "engine/core/Registry.h"

using namespace engine;

void btnStar::Setup(int index, std::function<void(int)> cb) {
  indexStar = index;
  rateNow = std::move(cb);
}

void btnStar::Click() {
  if (rateNow) rateNow(indexStar);
}

void btnStar::SetLit(bool lit) {
  rectActive->SetActive(lit);
}

FB_REGISTER_COMPONENT(btnStar) {
  t.Field("indexStar", &btnStar::indexStar);
  t.Field("rectActive", &btnStar::rectActive);
  t.Require("rectActive");
  t.Operation("Click", &btnStar::Click);
}
