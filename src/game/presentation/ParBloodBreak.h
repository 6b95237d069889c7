#pragma once
// A joint-break burst: attaches to a body part, bursts, and detaches when its particles end.
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/ParticleSystem.h"

class ParBloodBreak : public engine::Component {
 public:
  engine::Ref<engine::ParticleSystem> parBloodBreak;
  bool bPlay = false;

  void Play(engine::Transform* t);
  void Init(engine::Color color);
  void ResetPool();

  void Awake() override;
  void OnParticleSystemStopped() override;
  unsigned frameCalls() const override { return 0; }

 private:
  engine::Transform* _home = nullptr;  // where it sits when free
};
