#include "game/screens/GaugeHint.h"

#include "engine/core/Registry.h"
#include "game/flow/LevelData.h"
#include "game/flow/TaskUtil.h"

using namespace engine;

bool GaugeHint::FirstRun() {
  return LevelData::MaxLevelUnlocked() == 0 && TaskUtil::GetInt(StoreKeys::BestScore(0), 0) == 0;
}

// The play screen opens whenever the bar swings again: the labels go to the gauge (it stands
// still while the bar swings) and the hint is shown while it is still due.
void GaugeHint::OnEnable() {
  if (auto* l = labels.get())
    if (auto* b = bar.get()) l->transform.SetPosition(b->position());
  if (auto* h = hint.get()) h->SetActive(FirstRun());
}

FB_REGISTER_COMPONENT(GaugeHint) {
  t.Field("bar", &GaugeHint::bar);
  t.Field("labels", &GaugeHint::labels);
  t.Field("hint", &GaugeHint::hint);
}
