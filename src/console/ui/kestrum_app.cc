#include "console/ui/kestrum_app.h"

#include <wx/msgdlg.h>

#include <cstdio>
#include <exception>

#include "console/logic/abandon.h"
#include "console/logic/job_paths.h"
#include "console/ui/instance_guard.h"
#include "console/ui/main_frame.h"
#include "console/ui/splash_window.h"
#include "console/ui/tour_dialog.h"

namespace kestrum::console {

void KestrumApp::Configure(CommandLine line, std::unique_ptr<InstanceGuard> guard, EngineFactory factory) {
  line_ = std::move(line);
  guard_ = std::move(guard);
  factory_ = std::move(factory);
}

bool KestrumApp::OnInit() {
  SetAppName("Kestrum");
  SplashWindow::EnableSplash(line_.showSplash);
  wxEvtHandler::AddFilter(&splashFilter_);
  engine_ = factory_();
  frame_ = new MainFrame(*engine_, ReadStartDirectory());
  frame_->SetAbandonHandler([this](const StopAllOutcome& outcome) { Abandon(outcome); });
  SetTopWindow(frame_);
  // A job set named on the command line that cannot be opened ends the
  // program, after the reason was shown.
  const bool opened = line_.path.empty() ? frame_->Document().New() : frame_->Document().Open(line_.path);
  frame_->DrainReports();
  frame_->UpdateTitle();
  if (!opened || line_.action == CommandLine::Action::kPrint) {
    SetExitOnFrameDelete(true);
    openFailed_ = !opened;
    frame_->Close(true);
    return true;
  }
  frame_->Show();
  frame_->Update();
  // Shown after the frame, so that it lies above it also without a window
  // manager to keep it there.
  SplashWindow::ShowSplash(frame_);
  if (guard_) guard_->Listen([this] {
      if (frame_ != nullptr) frame_->RestoreFromTray();
    });
  // Once the main window is up and its events flow, unless switched off.
  CallAfter([this] {
    if (frame_ != nullptr) ShowTourAtStart(frame_);
  });
  return true;
}

int KestrumApp::OnExit() {
  wxEvtHandler::RemoveFilter(&splashFilter_);
  guard_.reset();
  frame_ = nullptr;
  engine_.reset();
  return openFailed_ ? 1 : 0;
}

bool KestrumApp::OnExceptionInMainLoop() {
  try {
    throw;
  } catch (const std::exception& e) {
    wxMessageBox(wxString::FromUTF8(std::string("An operation failed: ") + e.what()), "Kestrum",
                 wxOK | wxICON_ERROR);
  } catch (...) {
    wxMessageBox("An operation failed for a reason that has no text.", "Kestrum", wxOK | wxICON_ERROR);
  }
  return true;  // the console goes on
}

void KestrumApp::OnUnhandledException() {
  std::fputs("kestrum: an operation failed outside the event loop\n", stderr);
}

void KestrumApp::Abandon(const StopAllOutcome& outcome) {
  EndWithNodesRunning("the stop-all", outcome.stillRunning);
}

}  // namespace kestrum::console
