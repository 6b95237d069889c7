// The engine's show scene (--scene demo): the renderer's demo world and its canvas overlay.
#include "engine/core/Registry.h"
#include "engine/render/RenderDemo.h"
#include "engine/render/RenderSystem.h"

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

}  // namespace engine

using engine::EngineDemo;
FB_REGISTER_COMPONENT(EngineDemo) {}
