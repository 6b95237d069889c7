// Configures the services when the app starts and stops their workers when it ends.
#include "engine/app/App.h"
#include "engine/services/Services.h"

namespace engine {
namespace {
struct Hook {
  Hook() {
    App::OnStartup([](const AppContext& ctx) {
      Services::Configure(ctx.saveDir, ctx.headless);
      Services::Attach();
    });
    App::OnShutdown([] { Services::Shutdown(); });
  }
} g_hook;
}  // namespace
}  // namespace engine
