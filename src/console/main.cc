// The console program: settles the command line and the single instance
// before the toolkit starts, then runs the application.
#include <wx/app.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/binding/engine_binding.h"
#include "console/logic/command_line.h"
#include "console/ui/instance_guard.h"
#include "console/ui/kestrum_app.h"
#include "platform/sqlite_tuning.h"

wxIMPLEMENT_APP_NO_MAIN(kestrum::console::KestrumApp);

int main(int argc, char** argv) {
  using namespace kestrum::console;
  kestrum::TuneSqliteForThisProcess();
  std::vector<std::string> args(argv + 1, argv + argc);
  kestrum::Result<CommandLine> line = ParseCommandLine(args);
  if (!line.ok()) {
    std::fprintf(stderr, "kestrum: %s\n", line.status().message().c_str());
    return 2;
  }
  // Nothing is registered with the desktop, so there is nothing to remove.
  if (line->action == CommandLine::Action::kUnregister) return 0;

  auto guard = std::make_unique<InstanceGuard>();
  kestrum::Result<InstanceGuard::Outcome> outcome = guard->GuardSingleInstance();
  if (!outcome.ok()) {
    std::fprintf(stderr, "kestrum: %s\n", outcome.status().message().c_str());
    return 1;
  }
  if (*outcome != InstanceGuard::Outcome::kFirst) return 0;  // the running console came forward

  auto* app = new KestrumApp;
  app->Configure(*line, std::move(guard), [] { return MakeEngineBinding(); });
  wxApp::SetInstance(app);
  return wxEntry(argc, argv);
}
