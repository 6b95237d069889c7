#pragma once
// The physics debug view (F3 in the window): an overlay on a render system that draws both
// physics worlds over the cameras' picture.
namespace engine {

class RenderSystem;

// Puts the view on a render system as an overlay; returns the overlay id (0 without a system).
// Tests call it on their own render system.
int InstallPhysicsDebugView(RenderSystem* system);
// Start-up: the view on the current render system, on from the start when FB_PHYSICS_DEBUG=1.
void StartPhysicsDebugView();

}  // namespace engine
