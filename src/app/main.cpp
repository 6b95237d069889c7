#include "engine/app/App.h"
#include "game/flow/ProgramReport.h"
#include "game/flow/RunRecorder.h"

int main(int argc, char** argv) {
  engine::AppConfig config;
  config.reportedEvents = DemoReportedEvents();
  config.replay = [](const std::string& code, const engine::AppContext& ctx, std::string& error) {
    // Headless and unscripted, the program ends with the replay.
    return RunReplay::Start(code, ctx.headless && !ctx.scripted, error);
  };
  return engine::App::Main(argc, argv, config);
}
