#pragma once
// A bumper: a body part that touches it is thrown straight away from its centre at speed 45,
// and the bumper squeezes to 0.8 of its size and springs back; it throws again only once the
// squeeze and the release are complete. The boing plays on its own source when it is on screen.
#include "engine/audio/AudioSource.h"
#include "engine/core/Object.h"

class PinBallScript : public engine::Component {
 public:
  engine::Ref<engine::AudioSource> ads;  // optional: the boing

  bool colliding() const { return _bColl; }
  engine::Vec3 restScale() const { return _localScale; }
  engine::Vec3 squeezedScale() const { return _targetLocal; }

  void Start() override;
  void OnDisable() override;
  void OnCollisionEnter(const engine::Collision& c) override;
  unsigned frameCalls() const override { return 0; }

 private:
  engine::Task Squeeze();
  engine::Vec3 _localScale{1, 1, 1};
  engine::Vec3 _targetLocal{0.8f, 0.8f, 0.8f};
  bool _bColl = false;
  float _fSpeed = 20;
  bool _started = false;
};
