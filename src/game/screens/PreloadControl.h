#pragma once
// The boot screen: two figures run across the screen while the game scene loads in the
// background; the switch to it is allowed only once the second runner has arrived, and the
// progress bar never shows more than 0.99 before that.
#include <memory>
#include <vector>

#include "engine/core/Object.h"

namespace engine {
class Animator;
class AsyncOperation;
class Image;
}  // namespace engine

class PreloadControl : public engine::Component {
 public:
  // [0] where the runners start, [2] where they run to.
  std::vector<engine::Ref<engine::Transform>> posStarts;
  engine::Ref<engine::Transform> sim, sim1;
  engine::Ref<engine::Animator> animator, animator1;
  float fSpeed = 20;
  engine::Ref<engine::Image> imgLoading;
  bool _bActiveScene = false;

  // The progress the bar shows.
  float progress() const { return _progress; }
  bool loading() const { return static_cast<bool>(_async); }

  void Awake() override;
  void Start() override;
  void Update() override;
  unsigned frameCalls() const override { return kUpdate; }

 private:
  engine::Task IeStart();
  engine::Task IeLoad();
  // Moves a runner toward the target by speed x real frame time each frame until it is there.
  engine::Task IeRun(engine::Ref<engine::Transform> runner, engine::Vec3 target, float speed);
  engine::Task IeSecondRunner(engine::Vec3 target);
  std::shared_ptr<engine::AsyncOperation> _async;
  float _progress = 0;
};
