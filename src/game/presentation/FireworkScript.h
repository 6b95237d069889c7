/*
 * One shared firework: Play starts it where this component stands, ResetGO hides it.
 */
#pragma once
// The win firework.
#include "engine/core/Object.h"
#include "engine/render/ParticleSystem.h"

class FireworkScript : public engine::Component {
 public:
  // Held by the first to wake, null once that one is destroyed.
  static inline FireworkScript* Instance = nullptr;

  engine::Ref<engine::ParticleSystem> fireWork;

  void Play();
  void ResetGO();

  void Awake() override;
  void OnDestroy() override;
  unsigned frameCalls() const override { return 0; }
};
