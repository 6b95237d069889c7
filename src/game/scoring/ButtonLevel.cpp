#include "game/scoring/ButtonLevel.h"

#include "engine/core/Registry.h"
#include "engine/ui/Widgets.h"

using namespace engine;

void ButtonLevel::Init(int id) {
  iD = id;
  for (auto& t : textLevel)
    if (auto* tx = t.get()) tx->text = std::to_string(id + 1);
}

void ButtonLevel::HideLooks() {
  for (auto& r : rects)
    if (auto* g = r.get()) g->SetActive(false);
}

void ButtonLevel::SetUnlock(bool b) {
  HideLooks();
  size_t i = b ? 0 : 1;
  if (i < rects.size())
    if (auto* g = rects[i].get()) g->SetActive(true);
}

void ButtonLevel::SetCurrent() {
  HideLooks();
  if (rects.size() > 2)
    if (auto* g = rects[2].get()) g->SetActive(true);
}

void ButtonLevel::SetStar(int n) {
  for (int i = 0; i < n && i < static_cast<int>(stars.size()); ++i)
    if (auto* g = stars[static_cast<size_t>(i)].get()) g->SetActive(true);
}

void ButtonLevel::Click() {
  if (cb) cb(iD);
}

FB_REGISTER_COMPONENT(ButtonLevel) {
  t.Field("rects", &ButtonLevel::rects);
  t.Field("stars", &ButtonLevel::stars);
  t.Field("textLevel", &ButtonLevel::textLevel);
  t.Operation("Click", &ButtonLevel::Click);
}
