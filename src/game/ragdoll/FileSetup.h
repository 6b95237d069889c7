#pragma once
// The ragdoll's two base colours, shared by its parts: entry 0 for ordinary parts, entry 1 for
// parts marked HidenBody.
#include <array>

#include "engine/core/Object.h"
#include "engine/core/Registry.h"

class FileSetup : public engine::Component {
 public:
  std::array<engine::Color, 2> colorNormal{engine::Color::white(), engine::Color::white()};
  unsigned frameCalls() const override { return 0; }
};
