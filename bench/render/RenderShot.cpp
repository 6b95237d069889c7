// Renders the render demo scene and saves a PNG. With --window the picture comes from a window
// (accelerated when available) instead of the off-screen software target, to compare the two.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "RenderDemo.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"

using namespace engine;

// Picks a target, steps the demo scene a set number of frames and saves the last picture. Returns
// 0 only if the image was written; a missing renderer or a failed save gives 1.
int main(int argc, char** argv) {
  std::string out = "render_demo.png";
  bool window = false, softWindow = false;
  int frames = 40, w = 1920, h = 1080;
  // Options with a value step i past it. Any other argument is taken as the output path, and the
  // last one wins.
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--window")) window = true;
    else if (!std::strcmp(argv[i], "--soft-window")) window = softWindow = true;
    else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) frames = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--size") && i + 1 < argc) std::sscanf(argv[++i], "%dx%d", &w, &h);
    else out = argv[i];
  }
  auto r = window ? Renderer::CreateWindowed("Flingbody render demo", w, h, !softWindow) : Renderer::CreateOffscreen(w, h);
  if (!r) return 1;
  std::printf("target: %s\n", r->accelerated() ? "accelerated window" : r->windowed() ? "software window" : "off-screen");
  RenderSystem sys(r.get());
  sys.AddOverlay(0, [](Renderer& rr) { DrawRenderDemoOverlay(rr); });
  Engine::Get().AddSystem(&sys);
  BuildRenderDemo();
  // Fixed steps, not wall time: the default 40 frames advance the scene by about 0.67 s however
  // long they take to draw.
  for (int i = 0; i < frames; ++i) Engine::Get().RunFrame(1.0 / 60.0);
  // sys is a local that the engine knows by address, so it is taken out before main ends.
  Engine::Get().RemoveSystem(&sys);
  bool ok = r->SaveScreenshot(out);
  std::printf("%s %s (%d batches, %d drawn, %d culled)\n", ok ? "wrote" : "failed", out.c_str(), r->stats().batches,
              r->stats().drawn, r->stats().culled);
  Engine::Get().Reset();
  return ok ? 0 : 1;
}
