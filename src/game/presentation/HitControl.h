#pragma once
// On every pooled hit effect: plays its particles when switched on and returns the effect to its
// pool (detached, inactive) once they have stopped.
#include "engine/core/Object.h"
#include "engine/render/ParticleSystem.h"

class HitControl : public engine::Component {
 public:
  engine::Ref<engine::ParticleSystem> pars;

  void OnEnable() override;
  void OnDisable() override;
  void OnParticleSystemStopped() override;
  unsigned frameCalls() const override { return 0; }
};
