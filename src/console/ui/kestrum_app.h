#pragma once

#include <wx/app.h>

#include <functional>
#include <memory>

#include "console/logic/command_line.h"
#include "console/logic/console_engine.h"
#include "console/ui/splash_window.h"

namespace kestrum::console {

class InstanceGuard;
class MainFrame;

// The console application: starts the engine and the main window as the
// command line asks, keeps the splash's key and mouse filter, shows every
// exception that reaches the event loop instead of ending.
class KestrumApp final : public wxApp {
 public:
  using EngineFactory = std::function<std::unique_ptr<ConsoleEngine>()>;

  // What main settled before the toolkit started.
  void Configure(CommandLine line, std::unique_ptr<InstanceGuard> guard, EngineFactory factory);

  bool OnInit() override;
  int OnExit() override;
  bool OnExceptionInMainLoop() override;
  void OnUnhandledException() override;

  MainFrame* Frame() const { return frame_; }
  ConsoleEngine* Engine() const { return engine_.get(); }

 private:
  // After a stop-all that timed out: ends the process without deleting the
  // nodes whose threads still run.
  [[noreturn]] void Abandon(const StopAllOutcome& outcome);

  CommandLine line_;
  std::unique_ptr<InstanceGuard> guard_;
  EngineFactory factory_;
  std::unique_ptr<ConsoleEngine> engine_;
  MainFrame* frame_ = nullptr;
  bool openFailed_ = false;
  SplashEventFilter splashFilter_;
};

wxDECLARE_APP(KestrumApp);

}  // namespace kestrum::console
