#pragma once
// "Progress cannot be saved": a short notice over any screen when the store cannot write (a full
// disk). It shows once a run, for a few real seconds, and neither pauses the game nor takes a
// touch; the store keeps what it could not write and saves it when it can.
#include "engine/core/Object.h"

class UISaveNotice : public engine::Component {
 public:
  engine::Ref<engine::GameObject> panel;  // what shows
  float showSeconds = 5;                  // real seconds

  void Update() override;
  unsigned frameCalls() const override { return kUpdate; }

  // Whether it has shown in this run (it shows only once).
  static bool shown() { return _shown; }

 private:
  void Show();
  void Hide();

  static inline bool _shown = false;
  float _left = -1;  // real seconds until it hides; negative while hidden
};
