#pragma once
// The intro scene's trigger: whatever enters it freezes the intro (its slow motion); the first
// time, its particles play too.
#include "engine/core/Object.h"

namespace engine {
class ParticleSystem;
}

class CheckIntro : public engine::Component {
 public:
  engine::Ref<engine::ParticleSystem> pars;
  bool play = false;

  void OnTriggerEnter2D(engine::Collider2D& other) override;
  unsigned frameCalls() const override { return 0; }
};
