#pragma once
// The home screen's two guide lines: line 0 from the pusher-skin button to the pusher, line 1
// from the ragdoll-skin button to the ragdoll. A line may carry its outline as a child line
// renderer; it takes the same points.
#include <vector>

#include "engine/core/Object.h"

namespace engine {
class LineRenderer;
}

class LineUI : public engine::Component {
 public:
  std::vector<engine::Ref<engine::LineRenderer>> linesUI;

  void ShowLineSkinSim(int id, engine::Vec3 start, engine::Vec3 end);
  void OffLine(int id, bool b);

  unsigned frameCalls() const override { return 0; }
};
