/*
 * Each LateUpdate reads the gun's shot count and wind-up and turns them into the turret's pose,
 * string, glow and flash. The gun does not announce a shot: it is noticed as a drop in countShot
 * since the frame before, so Start takes the first count and the rest position.
 */
#include "game/weapons/TurretLook.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/render/Lines.h"
#include "engine/render/SpriteRenderer.h"
#include "game/flow/ComfortSettings.h"
#include "game/weapons/Gun.h"

using namespace engine;

void TurretLook::Start() {
  if (auto* p = pull.get()) _pullRest = p->localPosition();
  if (auto* g = gun.get()) _lastCount = g->countShot;
  ShowFlash(false);
}

void TurretLook::ShowFlash(bool on) {
  for (auto& f : flash)
    if (auto* go = f.get(); go && go->activeSelf() != on) go->SetActive(on);
}

void TurretLook::LateUpdate() {
  Gun* g = gun.get();
  if (!g) return;
  // A refill raises the count and so makes no flash; several shots within one frame look like one.
  bool shot = g->countShot < _lastCount;
  _lastCount = g->countShot;
  // Under reduced flashes a shot past the limit fires without its flash.
  if (shot) _flashLeft = FlashLimiter::Admit() ? flashTime : 0.f;
  // The shot's own frame is already subtracted: at 0.02 s a frame, 0.07 leaves 0.05, 0.03, 0.01,
  // so the flash shows for four frames.
  if (_flashLeft > 0) _flashLeft -= Time::deltaTime;
  ShowFlash(_flashLeft > 0);

  float w = g->firing() ? g->windUp() : 0.f;
  float back = 0;
  // At w = 0.1 and pullDistance 0.3, recoil gives 0.3 x 0.6 = 0.18, and a drawn bow gives 0.03.
  if (recoil)
    back = g->firing() ? pullDistance * std::max(0.f, 1.f - 4.f * w) : 0.f;
  else
    back = pullDistance * w;
  if (shot && !recoil) back = 0;
  if (auto* p = pull.get()) p->SetLocalPosition({_pullRest.x - back, _pullRest.y, _pullRest.z});
  if (auto* s = string.get()) {
    if (s->positionCount() != 3) s->SetPositionCount(3);
    float nockX = stringTop.x - (recoil ? 0.f : back);
    s->SetPosition(0, {stringTop.x, stringTop.y, 0});
    s->SetPosition(1, {nockX, 0, 0});
    s->SetPosition(2, {stringBottom.x, stringBottom.y, 0});
  }
  if (auto* n = nocked.get()) {
    // Out of shots: the turret stays empty until the map's reset refills it.
    bool loaded = g->countShot > 0 && (!g->firing() || w >= reloadAt);
    if (n->activeSelf() != loaded) n->SetActive(loaded);
  }
  if (auto* gl = glow.get()) gl->color.a = g->firing() ? w : 0.f;
  // The head points along its x axis; aimed left, its sprites flip upright.
  float z = transform().eulerAngles().z;
  while (z > 180) z -= 360;
  while (z < -180) z += 360;
  // The angle now lies in -180..180: 200 became -160 and counts as left, 300 became -60 and does
  // not.
  bool left = std::fabs(z) > 90;
  if (left != _flipped) {
    _flipped = left;
    for (auto& f : flip)
      if (auto* s = f.get()) s->flipY = left;
  }
}

FB_REGISTER_COMPONENT(TurretLook) {
  t.Field("gun", &TurretLook::gun);
  t.Field("pull", &TurretLook::pull);
  t.Field("pullDistance", &TurretLook::pullDistance);
  t.Field("recoil", &TurretLook::recoil);
  t.Field("string", &TurretLook::string);
  t.Field("stringTop", &TurretLook::stringTop);
  t.Field("stringBottom", &TurretLook::stringBottom);
  t.Field("nocked", &TurretLook::nocked);
  t.Field("reloadAt", &TurretLook::reloadAt);
  t.Field("glow", &TurretLook::glow);
  t.Field("flash", &TurretLook::flash);
  t.Field("flashTime", &TurretLook::flashTime);
  t.Field("flip", &TurretLook::flip);
  t.Require("gun");
}
