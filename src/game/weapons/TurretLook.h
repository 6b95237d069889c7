#pragma once
// How a level turret shows what it is about to do: during the wait before each shot the bow's
// string and arrow draw back (or a gun's barrels run back out of their recoil) and a charge
// light brightens; at the shot a muzzle flash shows for a moment and the nocked arrow or rocket
// leaves; aimed to the left, the head's sprites flip so that the sights stay on top.
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class LineRenderer;
class SpriteRenderer;
}  // namespace engine
class Gun;

class TurretLook : public engine::Component {
 public:
  engine::Ref<Gun> gun;
  // Moved back along the head's x axis: by pullDistance x the wind-up (a drawn bow), or by
  // pullDistance right after a shot and forward again within the first quarter of the wait
  // (recoil).
  engine::Ref<engine::Transform> pull;
  float pullDistance = 0.3f;
  bool recoil = false;
  // A bow string through its two tips and the nock, which follows `pull`.
  engine::Ref<engine::LineRenderer> string;
  engine::Vec2 stringTop{-0.36f, 0.58f};
  engine::Vec2 stringBottom{-0.36f, -0.58f};
  // The arrow or rocket waiting in the turret: gone after a shot until the wind-up reaches
  // reloadAt.
  engine::Ref<engine::GameObject> nocked;
  float reloadAt = 0.35f;
  engine::Ref<engine::SpriteRenderer> glow;  // alpha follows the wind-up
  std::vector<engine::Ref<engine::GameObject>> flash;  // shown for flashTime after each shot
  float flashTime = 0.07f;
  std::vector<engine::Ref<engine::SpriteRenderer>> flip;

  void Start() override;
  void LateUpdate() override;
  unsigned frameCalls() const override { return kLateUpdate; }

 private:
  void ShowFlash(bool on);
  engine::Vec3 _pullRest;
  float _lastCount = -1;
  float _flashLeft = 0;
  bool _flipped = false;
};
