#pragma once
// The power test panel: a row of buttons that strike with a fixed power, opened with a key (F2).
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Registry.h"

namespace engine {
class Button;
}

class UITest : public engine::Component {
 public:
  std::vector<engine::Button*> btns;
  engine::Ref<engine::GameObject> panel;

  void Click(float value);
  void OnAll(bool b);

  void Awake() override;
  void Update() override;
  unsigned frameCalls() const override { return kUpdate; }
};
