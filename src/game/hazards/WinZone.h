#pragma once
// A wind zone: every body part inside it (on screen) is blown along axis, each velocity component
// capped at maxVel; its whoosh fades in while parts are inside and out when they leave; streaks
// fly across it every _delay seconds (sooner with more parts inside). Its own sprite only marks it
// for the level's author and is hidden in play.
#include "engine/audio/AudioSource.h"
#include "engine/core/Object.h"

class WinZone : public engine::Component {
 public:
  engine::Vec2 axis{1, 0};
  float velAxis = 0;
  float maxVel = 0;
  engine::AudioSource* ads = nullptr;  // the zone's own source
  float volume = 0;

  // The streak for a draw u of the random range: from and to, as the zone's axis says.
  void Streak(float u, engine::Vec2& from, engine::Vec2& to) const;
  // The velocity a body inside leaves with (before the clamp-free depth is dropped).
  engine::Vec2 Blow(engine::Vec2 v, float mass) const;

  float timer() const { return _timer; }
  bool stopAds() const { return _bStopAds; }
  float xRange() const { return _xRange; }
  float yRange() const { return _yRange; }
  static constexpr float kDelay = 2;

  void Awake() override;
  void OnDisable() override;
  void OnTriggerStay(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
  unsigned frameCalls() const override { return 0; }

 private:
  engine::Task Fade();
  void EmitStreak();
  float _xRange = 1.5f, _yRange = 1.5f;
  float _delay = kDelay;
  bool _bMuteSound = false;
  float _timer = 0;
  bool _bStopAds = false;
  engine::TaskHandle _fade;
};
