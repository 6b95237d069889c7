#pragma once
// One wind streak: flies from a start point to a target at a given speed (game time) while its
// trail draws the streak, then switches itself off and becomes free again.
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Lines.h"

class ZoneEffect : public engine::Component {
 public:
  bool bPlay = true;  // in flight (not free); the scene reset frees every streak
  engine::Ref<engine::TrailRenderer> _trailRenderer;

  void Play(engine::Vec2 start, engine::Vec2 target, float speed);
  void Stop();  // bPlay = false and switched off

  void Awake() override;
  void Update() override;
  unsigned frameCalls() const override { return kUpdate; }

 private:
  engine::Vec3 _target{};
  float _speed = 0;
  bool _moving = false;
};
