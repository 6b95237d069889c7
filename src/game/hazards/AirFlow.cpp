/*
 * Each frame moves every child along x, wraps it at the ends of the run and sets its opacity from
 * its distance to the nearer end.
 */
#include "game/hazards/AirFlow.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/render/SpriteRenderer.h"

using namespace engine;

void AirFlow::Update() {
  // The fade below divides by length.
  if (length <= 0) return;
  float half = length / 2;
  for (size_t i = 0; i < gameObject()->childCount(); ++i) {
    GameObject* c = gameObject()->childAt(i);
    Vec3 p = c->transform.localPosition();
    p.x += speed * Time::deltaTime;
    // Subtracting the whole length keeps the overshoot, so the spacing holds: with length 6, 3.1
    // becomes -2.9.
    if (p.x > half) p.x -= length;
    if (p.x < -half) p.x += length;
    c->transform.SetLocalPosition(p);
    if (auto* r = c->GetComponent<SpriteRenderer>()) {
      // 0 at either end of the run, full over its middle three fifths.
      float edge = std::min(p.x + half, half - p.x) / (0.2f * length);
      // With length 6, x = 2.4 is 0.6 from the end; 0.6 / 1.2 gives half of alpha.
      r->color.a = alpha * std::clamp(edge, 0.f, 1.f);
    }
  }
}

FB_REGISTER_COMPONENT(AirFlow) {
  t.Field("speed", &AirFlow::speed);
  t.Field("length", &AirFlow::length);
  t.Field("alpha", &AirFlow::alpha);
}
