#pragma once
// A meteor falling under the small 2D world's physics: at its first contact its explosion is
// moved out to the root of its hierarchy (upright) and goes off there, and the meteor is gone
// (hidden; its MeteorDrop clears it away at the map's reset).
#include "engine/core/Object.h"

class EffectTnt;

class MeteoChil : public engine::Component {
 public:
  engine::Ref<EffectTnt> tnt;
  bool spent() const { return _hit; }
  void OnCollisionEnter2D(const engine::Collision2D& c) override;
  unsigned frameCalls() const override { return 0; }

 private:
  bool _hit = false;
};
