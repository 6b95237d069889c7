#pragma once
// Hooks the renderer into the frame loop: after LateUpdate it draws every camera, then the
// overlays (the UI draws its canvas there), executes the picture and presents it.
#include <functional>
#include <vector>

#include "engine/core/Engine.h"

namespace engine {

class Renderer;

class RenderSystem : public EngineSystem {
 public:
  explicit RenderSystem(Renderer* renderer);
  ~RenderSystem() override;
  // The most recently created render system still alive (the UI puts its canvas on it).
  static RenderSystem* Current();
  Renderer* renderer() const { return _renderer; }
  void OnRender() override;
  int order() const override { return 100; }

  // Canvas drawing after the cameras, in order of the key (lower first).
  int AddOverlay(int key, std::function<void(Renderer&)> draw);
  void RemoveOverlay(int id);
  // When false, frames are built but not presented (headless runs that only take screenshots).
  bool present = true;

 private:
  struct Overlay {
    int id, key;
    std::function<void(Renderer&)> draw;
  };
  Renderer* _renderer;
  std::vector<Overlay> _overlays;
  int _nextId = 1;
};

}  // namespace engine
