#pragma once
// The fan of the fan item (and the one the ultimate character wears): it flies to its target,
// the ragdoll's head or its root part, rides on it and, while it rides on the ragdoll, the score
// counts points at 80 %.
#include <functional>

#include "engine/core/Object.h"
#include "engine/core/Registry.h"

namespace engine {
class AudioSource;
}

class FanItem : public engine::Component {
 public:
  float fSpeed = 100;  // units per second of game time
  // Optional: the art, raised above the head when the fan rides on one, and the hum that runs
  // while it rides.
  engine::Ref<engine::Transform> tArt;
  engine::Vec3 artOnHead{0, 0, 0};
  engine::Ref<engine::AudioSource> hum;

  // Shows the fan and flies it to target; on arrival attaches it (head: at the target's origin;
  // else 0.5 below it), makes the score count low, then calls a.
  void GoTarget(engine::Transform* target, std::function<void()> a, bool bHead);
  // Attaches the fan to target at once, without flying and without touching the score.
  void GoTargetFast(engine::Transform* target);
  // Stops the flight, takes the fan back home and hides it; the score counts in full again.
  void StopMode();
  // Takes the fan back home and hides it, leaving the score alone (the ultimate's fan).
  void Hide();

  bool flying() const { return _flying; }
  bool attached() const { return _attached; }

  void Awake() override;
  unsigned frameCalls() const override { return 0; }

 private:
  engine::Task IeGoTarget(engine::Ref<engine::Transform> target, std::function<void()> a, bool bHead);
  void Attach(engine::Transform* target, engine::Vec3 local, bool raised);
  engine::Ref<engine::Transform> _home;  // where the fan waits while it is not used
  engine::TaskHandle _flight;
  bool _flying = false;
  bool _attached = false;
};
