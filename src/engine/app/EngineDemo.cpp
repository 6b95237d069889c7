// The engine's show scene (--scene demo): the renderer's demo world and its canvas overlay.
#include "engine/core/Registry.h"
#include "engine/render/RenderDemo.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UI.h"

namespace engine {

class EngineDemo : public Component {
 public:
  void Awake() override {
    BuildRenderDemo();
    if (RenderSystem* rs = RenderSystem::Current())
      _overlay = rs->AddOverlay(0, [](Renderer& r) { DrawRenderDemoOverlay(r); });
  }
  void OnDestroy() override {
    if (RenderSystem* rs = RenderSystem::Current(); rs && _overlay) rs->RemoveOverlay(_overlay);
  }
  unsigned frameCalls() const override { return 0; }

 private:
  int _overlay = 0;
};

// The widget show screen (--scene uidemo): buttons, gauges, a switch, a scroll list, a joystick.
class EngineUIDemo : public Component {
 public:
  void Awake() override { BuildUIDemo(&transform()); }
  unsigned frameCalls() const override { return 0; }
};

}  // namespace engine

using engine::EngineDemo;
using engine::EngineUIDemo;
FB_REGISTER_COMPONENT(EngineDemo) {}
FB_REGISTER_COMPONENT(EngineUIDemo) {}
