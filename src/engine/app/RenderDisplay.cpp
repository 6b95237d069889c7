// The display of the app over the render module: a window that renders and presents every frame,
// or, headless, an off-screen target that renders only when a screenshot is asked for (the game
// state does not depend on drawing, so skipping unseen frames changes nothing but the cost).
#include <memory>

#include "engine/core/Display.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"

namespace engine {
namespace {

class RenderDisplay : public Display {
 public:
  bool Open(const DisplayConfig& c) override {
    _headless = c.headless;
    _renderer = c.headless ? Renderer::CreateOffscreen(c.width, c.height)
                           : Renderer::CreateWindowed(c.title, c.width, c.height);
    if (!_renderer) return false;
    _system = std::make_unique<RenderSystem>(_renderer.get());
    if (!_headless) {
      Engine::Get().AddSystem(_system.get());
    } else {
      _system->present = false;
    }
    return true;
  }
  void Close() override {
    if (_system) Engine::Get().RemoveSystem(_system.get());
    _system.reset();
    _renderer.reset();
  }
  void Present() override {}  // the render system presents in the frame's render phase
  bool Screenshot(const std::string& file) override {
    if (!_renderer) return false;
    if (_headless) {
      _system->OnRender();
    } else if (_renderer->streaming()) {  // the picture once all its art is made, drawn again
      _renderer->SetStreaming(false);
      _system->OnRender();
      _renderer->SetStreaming(true);
    }
    return _renderer->SaveScreenshot(file);
  }
  Vec2 WindowToCanvas(Vec2 windowPixels) const override {
    if (!_renderer) return windowPixels;
    Vec2 s = _renderer->WindowToScreen(windowPixels);
    float scale = _renderer->canvasScale();
    if (scale <= 0) return windowPixels;
    return {s.x / scale, (static_cast<float>(_renderer->canvasRect().h) - s.y) / scale};
  }

 private:
  bool _headless = false;
  std::unique_ptr<Renderer> _renderer;
  std::unique_ptr<RenderSystem> _system;
};

const bool registered = [] {
  Display::RegisterFactory([] { return std::make_unique<RenderDisplay>(); });
  return true;
}();

}  // namespace
}  // namespace engine
