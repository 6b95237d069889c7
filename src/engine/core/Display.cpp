/*
 * Holds one display factory, which a later registration replaces, and a bare pointer to the
 * current display that this code does not own.
 */
#include "engine/core/Display.h"

namespace engine {
namespace {
// Built on first call, so registering during static initialisation works.
std::function<std::unique_ptr<Display>()>& Factory() {
  static std::function<std::unique_ptr<Display>()> f;
  return f;
}
Display* g_current = nullptr;
}  // namespace

void Display::RegisterFactory(std::function<std::unique_ptr<Display>()> factory) { Factory() = std::move(factory); }
bool Display::HasFactory() { return static_cast<bool>(Factory()); }
std::unique_ptr<Display> Display::Create() { return Factory() ? Factory()() : nullptr; }
Display* Display::Current() { return g_current; }
void Display::SetCurrent(Display* d) { g_current = d; }

}  // namespace engine
