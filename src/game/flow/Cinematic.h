#pragma once
// The intro of the game scene: puffs of smoke, then the ragdoll and the pusher walk in to their
// places and the play screen opens. Skippable.
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Registry.h"

namespace engine {
class ParticleSystem;
class Animator;
}

class Cinematic : public engine::Component {
 public:
  std::vector<float> fSpeeds{6, 6};
  std::vector<engine::Ref<engine::Transform>> simTarget;
  std::vector<engine::Ref<engine::Transform>> playerTarget;
  engine::Ref<engine::ParticleSystem> par;
  engine::Ref<engine::GameObject> bntSkip;

  void Play();
  // The skip control: ends the intro at once (recorded in the run code; a replay skips where the
  // original did, and ignores the watcher's taps).
  void Skip();
  void SkipNow();
  bool playing() const { return _playing; }
  unsigned frameCalls() const override { return 0; }

 private:
  engine::Task IePlay();
  engine::Task Walk(engine::Ref<engine::GameObject> body, engine::Vec3 target, float speed, bool pusher);
  void PlayPar();
  void Finish();
  bool _playing = false;
};
