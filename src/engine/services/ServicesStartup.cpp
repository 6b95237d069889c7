// Configures the services when the app starts (save directory, headless flag, the advert
// overlay) and stops their workers when it ends.
#include "engine/app/App.h"
#include "engine/services/AdOverlay.h"
#include "engine/services/Services.h"

namespace engine {
namespace {
struct Hook {
  Hook() {
    App::OnStartup([](const AppContext& ctx) {
      Services::Configure(ctx.saveDir, ctx.headless);
      Services::Attach();
      AdOverlay::Create();
    });
    App::OnShutdown([] { Services::Shutdown(); });
  }
} g_hook;
}  // namespace
}  // namespace engine
