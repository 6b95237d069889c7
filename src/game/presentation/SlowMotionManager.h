#pragma once
// Owns the time scale during an attempt: short bursts of slow motion on hard hits that end by
// themselves after a whole quiet window (real seconds), and held slow motion that the vehicle and
// the items set and clear. Keeps the physics step at 0.02 x the time scale.
#include "engine/core/Object.h"

class SlowMotionManager : public engine::Component {
 public:
  static inline SlowMotionManager* Instance = nullptr;

  int countSlowOnHitLate = 0;
  int countSlowOnHit = 0;
  bool slowOnHit = false;
  float realtimeCDOnHit = 0.4f;
  float timeSacleOnHit = 0.3f;
  float timeScale = 1.f;
  bool bCarSlow = false;

  void _SlowOnHit();
  void CarSlow(bool b, float timeS);
  void ResetScene();
  // The time scale an un-pause returns to: the held one while a slow motion is held, else
  // normal time (a burst that was cut by the pause is over).
  float ResumeTimeScale() const;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  unsigned frameCalls() const override { return kUpdate; }

 private:
  engine::Task IeWindow();
  float _heldScale = 1.f;
};
