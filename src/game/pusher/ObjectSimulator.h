#pragma once
// Throws loose vehicle debris at the ragdoll: registered bodies that are far enough from the
// target are launched at it one by one, at most one per timeShot game seconds.
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Registry.h"

namespace engine {
class Rigidbody;
}

class ObjectSimulator : public engine::Component {
 public:
  static inline ObjectSimulator* Instance = nullptr;

  float fRangeCheck = 50;
  float timeShot = 1;

  void RegisterRigidbody(engine::Rigidbody* body);
  void StartObject();

  void Awake() override;
  void OnDestroy() override;
  void Update() override;
  unsigned frameCalls() const override { return kUpdate; }

 private:
  struct Entry {
    engine::Ref<engine::Rigidbody> body;
    bool launched = false;
  };
  std::vector<Entry> _bodies;
  engine::Ref<engine::Transform> _target;
  bool _running = false;
  bool _timerStarted = false;
  bool _canShot = false;
  float _timer = 0;
};
