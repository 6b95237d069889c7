#pragma once
// A show scene for the renderer: sky, hills and clouds, ground, the pusher and a flying ragdoll
// built from their parts, obstacles, both sprite effects, particles, a trail, and a UI overlay.
namespace engine {

class Renderer;
class GameObject;

// Builds the scene objects (camera included) at the scene root; returns the root object.
GameObject* BuildRenderDemo();
// The demo's canvas overlay (score, coins, stars, a button); call it after RenderCameras.
void DrawRenderDemoOverlay(Renderer& r);

}  // namespace engine
