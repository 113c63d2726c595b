#pragma once

#include <wx/frame.h>
#include <wx/timer.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "console/logic/console_engine.h"
#include "console/logic/kestrum_doc.h"
#include "console/logic/ui_queue.h"
#include "platform/status.h"

class wxToolBar;

namespace kestrum::console {

class KestrumView;
class TrayIcon;
class WaitWindow;

// The console's main window: menus, toolbar, status bar, the tree, the
// notification-area icon; it carries out the File and Job commands and, when
// closed, stops every job behind the wait window.
class MainFrame final : public wxFrame, private DocumentPrompts {
 public:
  static constexpr const char* kReady = "Ready";

  // `engine` outlives the frame; `startDir` is the directory current at
  // start-up (or why it could not be read).
  MainFrame(ConsoleEngine& engine, Result<std::string> startDir);
  ~MainFrame() override;

  KestrumDoc& Document() { return doc_; }
  KestrumView& View() { return *view_; }
  TrayIcon& Tray() { return *tray_; }
  // The wait window while a stop-all runs, else nullptr.
  WaitWindow* CurrentWaitWindow() const { return waitWindow_.get(); }
  // Applies every report the engine queued so far to the tree.
  void DrainReports();
  // Shows the window again from the notification area, restored.
  void RestoreFromTray();
  // Whether job command `command` is enabled for the selection now.
  bool IsCommandEnabled(int command) const;
  // Shows the Job menu as the context menu at `screenPoint` ((-1,-1): the
  // client area's corner moved 5 pixels right and down).
  void ShowContextMenu(wxPoint screenPoint);
  // The window title for the document: "TITLE - Kestrum".
  void UpdateTitle();
  // Called after a stop-all that timed out, with the wait window still up
  // naming the jobs that run on; the program's handler ends the process.
  void SetAbandonHandler(std::function<void(const StopAllOutcome&)> handler) {
    abandonHandler_ = std::move(handler);
  }
  // Called once the stop-all is over, with how it ended (tests watch it).
  void SetStopAllListener(std::function<void(const StopAllOutcome&)> listener) {
    stopAllListener_ = std::move(listener);
  }

 private:
  void MakeMenus();
  void MakeToolBar();
  void MakeStatusBar();
  void BindCommands();

  // Runs `action`; an exception is shown with its text, never let through.
  void Guarded(const std::function<void()>& action);
  void ShowStatus(const Status& status);

  void OnNew(wxCommandEvent& event);
  void OnOpen(wxCommandEvent& event);
  void OnSave(wxCommandEvent& event);
  void OnExit(wxCommandEvent& event);
  void OnAbout(wxCommandEvent& event);
  void OnJobCommand(wxCommandEvent& event);
  void OnUpdateJobCommand(wxUpdateUIEvent& event);
  void OnToggleBar(wxCommandEvent& event);
  void OnUpdateToggleBar(wxUpdateUIEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnIconize(wxIconizeEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);
  void OnDropFiles(wxDropFilesEvent& event);
  void OnKeyStateTimer(wxTimerEvent& event);

  void AddJob();
  void EditProperties(int id);
  void Processing(int id);
  // Stops every job behind the wait window; answers how it ended.
  StopAllOutcome StopAllWithWaitWindow();
  // Runs `action` (New, Open) behind the wait window: the engine stops
  // every job first, and the window stays painted meanwhile.
  void WithWaitWindow(const std::function<void()>& action);

  // DocumentPrompts
  Answer AskSaveChanges(const std::string& title) override;
  std::optional<std::string> AskSavePath() override;
  void ShowError(const std::string& text) override;

  ConsoleEngine& engine_;
  Result<std::string> startDir_;
  KestrumDoc doc_;
  UiQueue queue_;
  KestrumView* view_ = nullptr;
  wxToolBar* toolBar_ = nullptr;
  std::unique_ptr<TrayIcon> tray_;
  std::unique_ptr<WaitWindow> waitWindow_;
  wxTimer keyStateTimer_;
  bool closing_ = false;
  std::function<void(const StopAllOutcome&)> stopAllListener_;
  std::function<void(const StopAllOutcome&)> abandonHandler_;
};

}  // namespace kestrum::console
