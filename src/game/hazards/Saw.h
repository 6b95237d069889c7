#pragma once
// A spinning saw blade with a looping whine. It spins only while a Tags::Box volume overlaps it and
// it is on screen; a body part touching it slows it to half its speed (whole units); its sound
// fades in while it is on screen and out when it leaves, and rises in pitch while it cuts.
#include "engine/audio/AudioSource.h"
#include "engine/core/Object.h"

namespace engine {
class Rigidbody;
}

class Saw : public engine::Component {
 public:
  engine::Rigidbody* rg2d = nullptr;  // the blade's own body
  int fspeed = 1;                     // radians per second about the depth axis
  engine::Ref<engine::AudioSource> ads;
  // Pitch of the whine while a body part touches the blade.
  float pitchCutting = 1.3f;

  float volume() const { return _volume; }
  bool inBox() const { return _bInBox; }
  bool spinning() const { return _bUpdate; }
  bool downSpeed() const { return _bDownSpeed; }
  int speedOriginal() const { return _fSpeedOriginal; }

  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnDisable() override;
  void OnTriggerStay(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
  void OnCollisionEnter(const engine::Collision& c) override;
  void OnCollisionStay(const engine::Collision& c) override;
  void OnCollisionExit(const engine::Collision& c) override;
  unsigned frameCalls() const override { return kUpdate | kFixedUpdate; }

 private:
  void Touch(const engine::Collision& c);
  float _volume = 1;
  bool _bInBox = false;
  bool _bMuteSound = false;
  bool _bUpdate = false;
  int _fSpeedOriginal = 0;
  bool _bDownSpeed = false;
};
