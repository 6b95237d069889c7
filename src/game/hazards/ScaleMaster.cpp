/*
 * Steps the x scale by a fixed amount per frame, whatever the frame's length, and turns only once
 * a limit is reached or passed, so it can overshoot slightly.
 */
#include "game/hazards/ScaleMaster.h"

#include "engine/core/Registry.h"

using namespace engine;

void ScaleMaster::Start() {
  _localScaleX = 1;
  _bUp = true;
}

void ScaleMaster::Update() {
  if (_bUp) {
    _localScaleX += fSpeed;
    if (_localScaleX >= maxS) _bUp = false;
  } else {
    _localScaleX -= fSpeed;
    if (_localScaleX <= 0) _bUp = true;
  }
  transform().SetLocalScale({_localScaleX, 1, 1});
}

FB_REGISTER_COMPONENT(ScaleMaster) {
  t.Field("fSpeed", &ScaleMaster::fSpeed);
  t.Field("maxS", &ScaleMaster::maxS);
}
