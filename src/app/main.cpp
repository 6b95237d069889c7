#include "engine/app/App.h"
#include "game/flow/ProgramReport.h"

int main(int argc, char** argv) {
  engine::AppConfig config;
  config.reportedEvents = DemoReportedEvents();
  return engine::App::Main(argc, argv, config);
}
