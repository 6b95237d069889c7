#pragma once
// A pooled effect that plays when asked and returns to its pool by hiding itself once it has
// played (or at the next scene reset).
#include "engine/core/Object.h"

class Effect : public engine::Component {
 public:
  virtual void Play() = 0;
};

// The rocket's explosion: a fireball and smoke (its particle systems hide the object when they
// end), a boom and a shake scaled to the distance when it is on screen.
class EffectRocket : public Effect {
 public:
  float shake = 0.6f;        // of a TNT blast's shake at the same distance
  float shakeRange = 24;     // no shake from farther than this

  void Play() override;
  unsigned frameCalls() const override { return 0; }
};
