#pragma once
// A bar that grows to maxS and shrinks to nothing along x, by fSpeed each frame.
#include "engine/core/Object.h"

class ScaleMaster : public engine::Component {
 public:
  float fSpeed = 0.1f;
  float maxS = 3;

  float scaleX() const { return _localScaleX; }
  bool growing() const { return _bUp; }

  void Start() override;
  void Update() override;
  unsigned frameCalls() const override { return kUpdate; }

 private:
  bool _bUp = true;
  float _localScaleX = 1;
};
