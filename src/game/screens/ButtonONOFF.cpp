/*
 * Keeps a switch state that either a click or its owner can change.
 */
#include "game/screens/ButtonONOFF.h"

#include "engine/core/Registry.h"

using namespace engine;

void ButtonONOFF::Click() {
  // The faces stay as they are here; On changes them.
  _bLocal = !_bLocal;
  if (Callback) Callback(_bLocal);
}

// Sets the state and the faces without calling the callback.
void ButtonONOFF::On(bool b) {
  _bLocal = b;
  ts[0]->SetActive(b);
  ts[1]->SetActive(!b);
}

FB_REGISTER_COMPONENT(ButtonONOFF) {
  t.Field("ts", &ButtonONOFF::ts);
  t.Require("ts");
  t.Check([](const ButtonONOFF& o, std::string& field, std::string& err) {
    // On indexes both entries without a bounds check.
    if (o.ts.size() == 2) return true;
    field = "ts";
    err = "needs the two faces, on and off, got " + std::to_string(o.ts.size());
    return false;
  });
  t.Operation("Click", &ButtonONOFF::Click);
}
