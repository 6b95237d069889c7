/*
 * Builds one frame in OnRender, running the overlays between RenderCameras and EndFrame because
 * EndFrame executes the draw list they add to.
 */
#include "engine/render/RenderSystem.h"

#include <algorithm>

#include "engine/render/Renderer.h"

namespace engine {
namespace {
RenderSystem* g_current = nullptr;
}

RenderSystem::RenderSystem(Renderer* renderer) : _renderer(renderer) { g_current = this; }
RenderSystem::~RenderSystem() {
  // A system created later may have replaced this one, and its registration has to stay.
  if (g_current == this) g_current = nullptr;
}
RenderSystem* RenderSystem::Current() { return g_current; }

void RenderSystem::OnRender() {
  if (!_renderer) return;
  _renderer->BeginFrame();
  _renderer->RenderCameras();
  for (size_t i = 0; i < _overlays.size(); ++i) _overlays[i].draw(*_renderer);
  _renderer->EndFrame();
  if (present) _renderer->Present();
}

int RenderSystem::AddOverlay(int key, std::function<void(Renderer&)> draw) {
  int id = _nextId++;
  _overlays.push_back({id, key, std::move(draw)});
  // Stable, so overlays with equal keys keep the order in which they were added.
  std::stable_sort(_overlays.begin(), _overlays.end(), [](const Overlay& a, const Overlay& b) { return a.key < b.key; });
  return id;
}

void RenderSystem::RemoveOverlay(int id) {
  _overlays.erase(std::remove_if(_overlays.begin(), _overlays.end(), [id](const Overlay& o) { return o.id == id; }),
                  _overlays.end());
}

}  // namespace engine
