#pragma once
// A hazard's looping sound that plays only while its object is on screen: it fades in by 0.2 a
// frame when the object comes into view and out by 0.05 a frame when it leaves, then stops; it
// stays silent while sound effects are muted. The fans' hum and the fuses' hiss use it.
#include "engine/audio/AudioSource.h"
#include "engine/core/Object.h"

class LoopSound : public engine::Component {
 public:
  engine::Ref<engine::AudioSource> ads;  // a looping source; its own volume is the loudest
  float volume() const { return _volume; }

  void Start() override;
  void Update() override;
  void OnDisable() override;
  unsigned frameCalls() const override { return kUpdate; }

 private:
  float _volume = 0;
  float _full = 1;
};
