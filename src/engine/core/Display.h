#pragma once
// The picture side of the app, implemented by the render module: a window or an off-screen
// target that the frame's render phase draws into, plus screenshots. The app owns the loop and
// asks the registered factory for one; without a render module the app runs with no picture.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Math.h"

namespace engine {

struct DisplayConfig {
  bool headless = false;
  int width = 1280;   // window or off-screen size in pixels
  int height = 720;
  std::string title = "Flingbody";
};

class Display {
 public:
  virtual ~Display() = default;
  virtual bool Open(const DisplayConfig& config) = 0;
  virtual void Close() = 0;
  // Shows the frame drawn during the render phase (no-op off-screen).
  virtual void Present() = 0;
  virtual bool Screenshot(const std::string& pngFile) = 0;
  // Window pixels to reference-canvas pixels (1920x1080, letterboxed).
  virtual Vec2 WindowToCanvas(Vec2 windowPixels) const = 0;

  static void RegisterFactory(std::function<std::unique_ptr<Display>()> factory);
  static bool HasFactory();
  static std::unique_ptr<Display> Create();
  // The display the app opened, if any.
  static Display* Current();
  static void SetCurrent(Display* d);
};

}  // namespace engine
