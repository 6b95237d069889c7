#include "game/screens/ButtonONOFF.h"

#include "engine/core/Registry.h"

using namespace engine;

void ButtonONOFF::Click() {
  _bLocal = !_bLocal;
  if (Callback) Callback(_bLocal);
}

void ButtonONOFF::On(bool b) {
  _bLocal = b;
  if (ts.size() > 0)
    if (auto* on = ts[0].get()) on->SetActive(b);
  if (ts.size() > 1)
    if (auto* off = ts[1].get()) off->SetActive(!b);
}

FB_REGISTER_COMPONENT(ButtonONOFF) {
  t.Field("ts", &ButtonONOFF::ts);
  t.Operation("Click", &ButtonONOFF::Click);
}
