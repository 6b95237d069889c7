#pragma once
// A pool of one effect kind: `maxnumOb` copies of the template `pref`, made at set-up, inactive
// under the pool object, and recycled by activation. A full pool drops the request.
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

class CreateObjectPooling : public engine::Component {
 public:
  std::string pref;  // resource path of the effect template
  std::vector<engine::Ref<engine::GameObject>> objectsPool;
  int maxnumOb = 5;

  // Fills the pool (once; a second call does nothing).
  void khoitao();
  // Each returns the copy it used, or null when the pool is exhausted.
  engine::GameObject* _ChooseEffect(engine::Vec3 pos);
  engine::GameObject* _ChooseEffect(engine::Vec3 pos, engine::Transform* target);
  engine::GameObject* _ChooseEffect(engine::Vec3 pos, engine::Transform* target, float angle);
  engine::GameObject* _ChooseEffectLocal(engine::Vec3 pos, engine::Transform* target, float angle);
  void InitColor(engine::Color color);
  void ResetPool();

  int activeCount() const;

  void Awake() override;
  unsigned frameCalls() const override { return 0; }

 private:
  engine::GameObject* Take();
  bool _filled = false;
};
